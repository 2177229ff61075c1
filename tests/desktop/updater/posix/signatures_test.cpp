// Keys and signatures here come from the real minisign.

#include "../fixture.h"
#include "base/base64.h"
#include "support/posix/run.h"

namespace quillvane::updater {
namespace {

using qvn::test::error_of;
using qvn::test::must;
using qvn::test::run;
using testing::StartsWith;

// The explicit length of 19 keeps the zero byte and all after it; built from the literal alone,
// the string would end after "MZ".
const std::string kPackage("MZ\0\xff an installer\r\n", 19);

// Changes the first match only. `from` must occur in `text`: otherwise `find` gives `npos` and
// `replace` throws, so no test goes on with text that was left unaltered by mistake.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    return text.replace(text.find(from), from.size(), to);
}

class Signatures : public UpdaterFixture {
protected:
    // `folder_` is ready for `make_key` here, since members are built before the constructor's
    // body runs. The setting holds the whole key file in base64, not just the key's own line.
    Signatures() { settings.public_key = qvn::base64::encode(make_key("ours")); }

    /// Returns the public key file.
    std::string make_key(const std::string& name) {
        // -W makes a key without a password, so neither this run nor a later signing stops to ask
        // for one.
        run({"minisign", "-GW", "-s", folder_ / name, "-p", folder_ / (name + ".pub")});
        return folder_.read(name + ".pub");
    }

    /// Returns the signature file of `kPackage`.
    std::string sign(const std::vector<std::string>& options, std::string_view key = "ours") {
        // Each call writes and signs the same file name, so a new signature replaces the last one
        // on disk. Tests work with the returned text instead.
        std::vector<std::string> command{"minisign",    "-S", "-s",
                                         folder_ / key, "-m", folder_.write("setup.exe", kPackage)};
        command.insert(command.end(), options.begin(), options.end());
        run(command);
        return folder_.read("setup.exe.minisig");
    }

    /// Announces `package` as version 0.2.0, and takes it as the program would.
    qvn::Result<Package> publish(std::string_view signature, std::string package = kPackage) {
        web[kEndpoint] = announce("v0.2.0", kPackageUrl, qvn::base64::encode(signature));
        web[kPackageUrl] = std::move(package);
        // The check is unwrapped here, so an error that a test compares comes from the download.
        return download(must(check()).value());
    }

private:
    qvn::test::TempFolder folder_;
};

TEST_F(Signatures, ASignedPackageArrivesInEitherFormat) {
    const auto signature = sign({"-t", "file:setup.exe\tversion:0.2.0"});
    EXPECT_EQ(must(publish(signature)).bytes, kPackage);
    // The version ends the trusted comment's line. That comment is signed too, so a carriage
    // return before the line feed must not count as part of it.
    EXPECT_TRUE(publish(replaced(signature, "0.2.0\n", "0.2.0\r\n")));
    // -l asks for the older format, which signs the package's bytes themselves rather than a hash
    // of them.
    EXPECT_TRUE(publish(sign({"-l", "-t", "version:0.2.0"})));
}

TEST_F(Signatures, ATamperedPackageIsRefused) {
    for (const auto& signature : {sign({"-t", "version:0.2.0"}), sign({"-lt", "version:0.2.0"})}) {
        for (const auto& package :
             {replaced(kPackage, "MZ", "MY"), kPackage + '\0', std::string()}) {
            EXPECT_EQ(error_of(publish(signature, package)),
                      "the update doesn't match its signature; it was damaged or altered");
        }
    }
}

TEST_F(Signatures, AnotherKeyIsRefusedEvenUnderOurKeysId) {
    make_key("theirs");
    const auto theirs = sign({"-t", "version:0.2.0"}, "theirs");
    EXPECT_EQ(error_of(publish(theirs)), "the update was signed with a key that is not trusted");

    // The second line begins with two bytes for the algorithm and eight for the key's id.
    const auto record = [](const std::string& file) {
        // The record is 2 + 8 + 64 = 74 bytes, which base64 writes as 100 characters, padding
        // included.
        return file.substr(file.find('\n') + 1, 100);
    };
    auto forged = qvn::base64::decode(record(theirs)).value();
    // With our algorithm and key id in front of their 64 signature bytes, the lookup by id
    // succeeds, and only the verification itself can refuse.
    forged.replace(0, 10, qvn::base64::decode(record(sign({}))).value(), 0, 10);
    EXPECT_THAT(error_of(publish(replaced(theirs, record(theirs), qvn::base64::encode(forged)))),
                StartsWith("the update doesn't match its signature"));
}

TEST_F(Signatures, AnOldReleaseCannotPassForANewOne) {
    const auto old = sign({"-t", "version:0.1.9"});
    EXPECT_THAT(error_of(publish(old)), StartsWith("The update was signed for version 0.1.9 but"));
    // Editing the comment gets past the version comparison, but a second signature covers the
    // comment.
    EXPECT_EQ(error_of(publish(replaced(old, "version:0.1.9", "version:0.2.0"))),
              "the trusted comment of the update's signature was altered");
    // -c sets the untrusted comment, which no signature covers, so a version given there does not
    // count.
    EXPECT_EQ(error_of(publish(sign({"-c", "version:0.2.0"}))),
              "The update signature does not specify the version it was signed for, which "
              "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
              "`requireSignedVersion`.");
}

TEST_F(Signatures, NoPrefixOfASignatureFileIsASignature) {
    const auto signature = sign({"-t", "version:0.2.0"});
    // The loop leaves out the prefix that lacks only the last byte: for 300 bytes it stops at 298.
    // That byte is the closing newline, without which the signature is still whole.
    for (std::size_t size = 0; size + 1 < signature.size(); ++size) {
        EXPECT_EQ(error_of(publish(signature.substr(0, size))),
                  "the update's signature is not a minisign signature");
    }
}

}  // namespace
}  // namespace quillvane::updater
