/*
 * Checks the updater from asking its endpoints, through the download, to starting an installer and
 * clearing away the folders of earlier ones. The fixture's `web` holds an answer for each address,
 * `requests` records what was asked, and the callback in `platform` takes the place of starting a
 * process. Tests fill these in before they call `check`, `download` or `updater()`. The test of
 * the download's bound puts a real HTTP client behind `network` instead, since pace and timeouts
 * need a body that arrives over time.
 */
#include <algorithm>

#include "fixture.h"
#include "net/peers.h"
#include "updater/minisign.h"

namespace quillvane::updater {
namespace {

using namespace qvn::literals;
namespace fs = qvn::fs;
using qvn::test::error_of;
using qvn::test::must;

using Updates = UpdaterFixture;

TEST_F(Updates, TheProgramsOwnKeyIsUsableAndASignedVersionIsRequired) {
    EXPECT_EQ(settings.public_key.size(), 152U);
    must(minisign::PublicKey::decode(settings.public_key));
    EXPECT_TRUE(settings.require_signed_version);
}

TEST_F(Updates, GivenEndpointsReplaceTheManifestsAndAreAskedUntilOneAnswers) {
    web["https://b.test/"] = announce("0.2.0");
    const std::vector endpoints{url("https://a.test/"), url("https://b.test/"), url(kEndpoint)};

    const auto update = must(check({.endpoints = endpoints, .timeout = 20s})).value();

    EXPECT_EQ(update.url.text(), kPackageUrl);
    // The first endpoint has no entry in `web` and the second answers, so the third is not asked.
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[1].timeout, 20s);
    // Without endpoints of its own, a check goes back to those of the settings, for which `web`
    // holds nothing here.
    EXPECT_EQ(error_of(check()), "the update endpoint answered 404 Not Found");
}

TEST_F(Updates, NothingComesOverPlainHttp) {
    EXPECT_EQ(error_of(check({.endpoints = std::vector{url("http://127.0.0.1/")}})),
              "updates come over https only, not from http://127.0.0.1/");
    // The refusal comes before anything is sent, and loopback is no exception.
    EXPECT_TRUE(requests.empty());

    // Here the endpoint itself is fine and the package's address is not. The check already refuses
    // it, before there is an update to download.
    web[kEndpoint] = announce("0.2.0", "http://cdn.test/setup.exe");
    EXPECT_EQ(error_of(check()),
              "updates come over https only, not from http://cdn.test/setup.exe");
}

TEST_F(Updates, AFailedDownloadSaysWhy) {
    // The empty signature plays no part, because a failed request is reported before any signature
    // is looked at.
    const Update update{"0.2.0", url(kPackageUrl), ""};
    EXPECT_EQ(error_of(download(update, 300s)),
              "`Download request failed with status: 404 Not Found`");
    EXPECT_EQ(requests.at(0).headers.get("accept"), "application/octet-stream");
    EXPECT_EQ(requests.at(0).timeout, 300s);

    // An entry can also be a failure to get an answer at all, which comes through in its own
    // words.
    web[kPackageUrl] = qvn::fail("the connection broke");
    EXPECT_EQ(error_of(download(update)), "the connection broke");
}

// A host that never stops sending is cut off at 16 MiB, however steadily it sends, while a package
// of just that size arrives whole. Times are scaled: the timeout is 80 ms, and past it a body goes
// on while each second brings 1 MiB.
TEST_F(Updates, ADownloadEndsAtItsBoundEvenWhileItKeepsThePace) {
    qvn::net::ClientOptions options = qvn::net::peer_options();
    options.body_pace = {.window = 1s, .bytes = 1_MiB};
    // The callback owns the client, so the client lives as long as `network` holds the callback.
    network = [client = must(qvn::net::HttpClient::create(options))](qvn::net::Request request) {
        return client.send(std::move(request));
    };
    // Ten times that pace. A body of twice the bound stands for one without end.
    const auto sending = [](std::size_t size) {
        constexpr std::size_t kPiece = 256_KiB;
        // 16 MiB make 64 pieces, which at 25 ms each take 1.6 s, far beyond the timeout of 80 ms.
        // The division drops a remainder, so `size` has to be a multiple of 256 KiB.
        const auto target =
            fmt::format("/trickle?count={}&every=25&piece={}", size / kPiece, kPiece);
        return Update{"0.2.0", qvn::net::peer("PLAIN", target), ""};
    };

    // The signature is checked only once the whole package has arrived.
    EXPECT_EQ(error_of(download(sending(16_MiB), 80ms)),
              "the update's signature is not a minisign signature");
    EXPECT_EQ(error_of(download(sending(32_MiB), 80ms)),
              "the update is larger than 16 MiB, far more than this program's installer");
}

TEST_F(Updates, EachInstallerStartsAloneInAFreshFolderThatAFailureRemoves) {
    std::vector<qvn::Path> folders;
    // The file and its folder are examined inside the callback, because after a failure the
    // updater removes them before `install` returns.
    platform.start_installer = [&](const qvn::Path& file, InstallMode mode) -> qvn::Result<void> {
        folders.push_back(file.parent_path());
        EXPECT_EQ(must(fs::read_file(file)), "MZ");
        EXPECT_EQ(must(fs::list(file.parent_path())).size(), 1U);
        EXPECT_EQ(mode, InstallMode::passive);
        // The first installer starts and the second fails, so one test sees both outcomes.
        if (folders.size() == 1) return {};
        return qvn::fail("blocked");
    };

    must(updater().install({"MZ"}));
    EXPECT_EQ(error_of(updater().install({"MZ"})), "starting the installer: blocked");

    // An installer that has started still needs its file, so its folder stays, and the test has to
    // remove it itself.
    EXPECT_TRUE(fs::is_folder(folders.at(0)));
    EXPECT_FALSE(fs::is_folder(folders.at(1)));
    must(fs::remove_tree(folders[0]));
}

TEST_F(Updates, TheNextStartRemovesTheFoldersOfEarlierInstallsAndNothingElse) {
    const qvn::test::TempFolder temporary;
    const qvn::test::TempFolder outside;
    const std::string temporary_text = qvn::path_text(temporary.path());
    // Either platform finds its temporary folder through one of these two variables, so the test
    // sets both.
    const qvn::test::ScopedEnv posix_temporary("TMPDIR", temporary_text);
    const qvn::test::ScopedEnv windows_temporary("TMP", temporary_text);
    platform.leaves_installers = true;
    platform.start_installer = [](const qvn::Path&, InstallMode) -> qvn::Result<void> {
        return {};
    };
    must(updater().install({"MZ"}));
    must(updater().install({"MZ"}));
    // This also proves that the installs went to the test's own folder; otherwise the removal
    // below would have nothing to do here.
    ASSERT_EQ(must(fs::list(temporary.path())).size(), 2U);
    // Someone else's: folders whose names only look alike, and a link and a file named as ours.
    std::vector<std::string> others{"other",
                                    "quillvane-update-",
                                    "quillvane-update-0123456789abcdef0",
                                    "quillvane-update-a.b_cd",
                                    "quillvane-update-ab",
                                    "quillvane-updates"};
    // Each name becomes a folder with a file in it. A match on the prefix alone would take four of
    // them: the one with nothing after it, and those followed by 17 characters, by punctuation and
    // by just two characters.
    for (const std::string& name : others) temporary.write(name + "/file", "kept");
    outside.write("precious", "kept");
    // Creating a folder and removing it at once yields a name of exactly the form that installs
    // use, free for the link here and for the plain file below.
    const qvn::Path link = must(fs::create_private_folder("quillvane-update-"));
    must(fs::remove(link));
    // The link leads to a folder with content, so a removal that followed it would destroy
    // `precious`.
    qvn::test::make_link(outside.path(), link);
    const qvn::Path file = must(fs::create_private_folder("quillvane-update-"));
    must(fs::remove(file));
    must(fs::write_file(file, "kept"));
    others.push_back(qvn::path_text(link.filename()));
    others.push_back(qvn::path_text(file.filename()));
    // The listing below is compared in the order in which it comes, so the expected names have to
    // be sorted.
    std::ranges::sort(others);

    updater().remove_old_downloads();

    std::vector<std::string> left;
    for (const qvn::Path& name : must(fs::list(temporary.path()))) {
        left.push_back(qvn::path_text(name));
    }
    EXPECT_EQ(left, others);
    EXPECT_EQ(outside.read("precious"), "kept");
}

}  // namespace
}  // namespace quillvane::updater
