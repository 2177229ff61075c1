/*
 * Searches the adapters and their outputs for a monitor whose desktop rectangle holds a whole box,
 * and tells whether a monitor is in HDR. The adapter is returned with the output because a capture
 * needs a device on that same adapter.
 */
#include "os/screen/windows/output.h"

#include "os/screen/screen.h"

namespace qvn::os::dxgi {
namespace {

Result<Rect> desktop_rect(IDXGIOutput& output) {
    DXGI_OUTPUT_DESC description{};
    TRY(com::check(output.GetDesc(&description)));
    const auto [left, top, right, bottom] = description.DesktopCoordinates;
    return Rect{left, top, right, bottom};
}

}  // namespace

bool Output::is_hdr() const {
    const auto modern = com::query<IDXGIOutput6>(*output.Get());
    DXGI_OUTPUT_DESC1 description{};
    // This colour space, full-range RGB with the PQ curve and BT.2020 primaries, is what Windows
    // reports for a monitor in HDR mode.
    return modern && SUCCEEDED((*modern)->GetDesc1(&description)) &&
           description.ColorSpace == DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020;
}

Result<Output> output_holding(const Rect& box) {
    // A factory keeps the monitors that it saw when it was made, so each search makes its own.
    const auto factory = TRY(com::obtain<IDXGIFactory1>(
        [](IDXGIFactory1** made) { return CreateDXGIFactory1(IID_PPV_ARGS(made)); }));

    for (UINT a = 0;; ++a) {
        const auto adapter = com::obtain<IDXGIAdapter1>(
            [&](IDXGIAdapter1** found) { return factory->EnumAdapters1(a, found); });
        // Enumeration fails past the last adapter, which ends the search; any other failure here
        // ends it in the same way.
        if (!adapter) return not_on_one_monitor();

        for (UINT o = 0;; ++o) {
            const auto output = com::obtain<IDXGIOutput>(
                [&](IDXGIOutput** found) { return (*adapter)->EnumOutputs(o, found); });
            if (!output) break;
            const Rect rect = TRY(desktop_rect(*output->Get()));
            // With two monitors 1920 wide side by side, a box from 1900 to 1950 is held by neither
            // and ends in the refusal above.
            if (!rect.holds(box)) continue;
            return Output{TRY(com::query<IDXGIAdapter>(*adapter->Get())), *output, rect};
        }
    }
}

}  // namespace qvn::os::dxgi
