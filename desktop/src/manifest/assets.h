#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillvane::manifest {

/// The files that the shell can serve for its own origin. A path begins with "/".
class AssetProvider {
public:
    virtual ~AssetProvider() = default;

    /// For a provider that has something to prepare when the application is set up.
    virtual void setup() {}

    /// The content of an asset; none when no asset has that path.
    virtual std::optional<std::string> get(std::string_view path) const = 0;

    /// The path and the content of every asset.
    virtual std::vector<std::pair<std::string, std::string>> list() const = 0;

    /// The content-security-policy hashes of a page: those of every page, then its own.
    virtual std::vector<std::string> csp_hashes(std::string_view page) const = 0;
};

/// The front-end folder, packed with Brotli in the program's constant data and expanded on each
/// lookup.
class FrontendAssets final : public AssetProvider {
public:
    /// The folder that was built into this program. It holds one placeholder page.
    static FrontendAssets embedded();

    std::optional<std::string> get(std::string_view path) const override;
    std::vector<std::pair<std::string, std::string>> list() const override;
    std::vector<std::string> csp_hashes(std::string_view page) const override;

private:
    std::map<std::string, std::string_view, std::less<>> packed_;
    std::vector<std::string> global_hashes_;
    std::map<std::string, std::vector<std::string>, std::less<>> page_hashes_;
};

}  // namespace quillvane::manifest
