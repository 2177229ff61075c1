/*
 * Copies a small box of a monitor's image from the graphics card to memory that the processor can
 * read. duplicate settles the capture mode, makes a device on the monitor's own adapter and starts
 * the duplication in the matching way. The object it returns then needs create_staging_texture
 * once, after which acquire_frame copies into that texture and map and unmap bracket the reading
 * of it. The mode also fixes the pixel format of the texture, which has to suit the desktop image
 * because the copy converts nothing.
 */
#include "os/screen/windows/duplication.h"

#include <utility>

#include <d3d11.h>

namespace qvn::os::dxgi {
namespace {

/// The pacer does all the waiting, so a tick never blocks on the desktop's compositor.
constexpr UINT kAcquireTimeoutMs = 0;

constexpr DXGI_FORMAT pixel_format(CaptureMode mode) {
    return mode == CaptureMode::Hdr ? DXGI_FORMAT_R16G16B16A16_FLOAT : DXGI_FORMAT_B8G8R8A8_UNORM;
}

struct Direct3D {
    com::Ptr<ID3D11Device> device;
    com::Ptr<ID3D11DeviceContext> context;
};

Result<Direct3D> create_device(IDXGIAdapter* adapter) {
    Direct3D made;
    // Direct3D demands the unknown driver type when an adapter is named, and refuses a hardware
    // type beside it. The adapter has to be the one that drives the monitor, or the duplication
    // cannot start on this device.
    TRY(com::check(D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr,
                                     D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                                     D3D11_SDK_VERSION, &made.device, nullptr, &made.context)));
    if (!made.device || !made.context) return com::failure(E_POINTER);
    return made;
}

Result<com::Ptr<IDXGIOutputDuplication>> duplicate_sdr(IDXGIOutput& output, ID3D11Device* device) {
    const auto source = TRY(com::query<IDXGIOutput1>(output));
    return com::obtain<IDXGIOutputDuplication>(
        [&](auto** made) { return source->DuplicateOutput(device, made); });
}

/// The older call would convert an HDR desktop to 8 bits, and change the strip's colours with it.
Result<com::Ptr<IDXGIOutputDuplication>> duplicate_hdr(IDXGIOutput& output, ID3D11Device* device) {
    // A system without this interface fails here, so a request for HDR never falls back to 8 bits.
    const auto source = TRY(com::query<IDXGIOutput5>(output));
    const DXGI_FORMAT format = pixel_format(CaptureMode::Hdr);
    // The list of accepted formats holds just the float one, so the frames arrive in the format
    // that the staging texture has in this mode.
    return com::obtain<IDXGIOutputDuplication>(
        [&](auto** made) { return source->DuplicateOutput1(device, 0, 1, &format, made); });
}

class DesktopDuplication final : public Duplication {
public:
    DesktopDuplication(const Rect& output_rect, CaptureMode mode, Direct3D direct3d,
                       com::Ptr<IDXGIOutputDuplication> duplication)
        : output_rect_(output_rect),
          mode_(mode),
          direct3d_(std::move(direct3d)),
          duplication_(std::move(duplication)) {}

    Rect output_rect() const override { return output_rect_; }
    CaptureMode mode() const override { return mode_; }

    Result<void> create_staging_texture(Size size) override {
        // A staging texture is the kind that the processor may map for reading; the desktop image
        // itself stays on the graphics card.
        const D3D11_TEXTURE2D_DESC description{
            .Width = size.width,
            .Height = size.height,
            .MipLevels = 1,
            .ArraySize = 1,
            .Format = pixel_format(mode_),
            .SampleDesc = {.Count = 1, .Quality = 0},
            .Usage = D3D11_USAGE_STAGING,
            .CPUAccessFlags = D3D11_CPU_ACCESS_READ,
        };
        staging_ = TRY(com::obtain<ID3D11Texture2D>([&](auto** made) {
            return direct3d_.device->CreateTexture2D(&description, nullptr, made);
        }));
        return {};
    }

    Result<Acquired> acquire_frame(const Rect& copy_box) override {
        DXGI_OUTDUPL_FRAME_INFO frame{};
        com::Ptr<IDXGIResource> image;
        const HRESULT status = duplication_->AcquireNextFrame(kAcquireTimeoutMs, &frame, &image);
        // These two results are ordinary outcomes and not errors. No frame is held after either,
        // so there is nothing to release.
        if (status == DXGI_ERROR_WAIT_TIMEOUT) return Acquired::no_new_frame;
        if (status == DXGI_ERROR_ACCESS_LOST) return Acquired::access_lost;
        TRY(com::check(status));

        // A present time of zero means that the desktop image is unchanged and just the pointer
        // moved or changed shape. The frame was still acquired and must be released.
        const bool only_pointer_moved = frame.LastPresentTime.QuadPart == 0;
        // The outcome of the copy is kept, not returned at once, so that the frame is released
        // even when the copy failed. With a frame still held, the next AcquireNextFrame would be
        // refused.
        const auto acquired = only_pointer_moved ? Acquired::no_new_frame : copy(image, copy_box);
        TRY(com::check(duplication_->ReleaseFrame()));
        return acquired;
    }

    Result<MappedTexture> map() override {
        D3D11_MAPPED_SUBRESOURCE mapped{};
        // Without a flag that forbids it, Map waits until the graphics card has finished the copy.
        // The row pitch is the driver's choice and can exceed the width of the pixels.
        TRY(com::check(direct3d_.context->Map(staging_.Get(), 0, D3D11_MAP_READ, 0, &mapped)));
        return MappedTexture{mapped.pData, mapped.RowPitch};
    }

    void unmap() override { direct3d_.context->Unmap(staging_.Get(), 0); }

private:
    Result<Acquired> copy(const com::Ptr<IDXGIResource>& image, const Rect& copy_box) {
        if (!image) return com::failure(E_POINTER);
        const auto desktop = TRY(com::query<ID3D11Texture2D>(*image.Get()));
        // Right and bottom are exclusive here as in Rect, and front 0 with back 1 takes the single
        // layer of a flat texture. The box (100, 200, 150, 210) copies 50 by 10 pixels.
        const D3D11_BOX box{
            .left = static_cast<UINT>(copy_box.left),
            .top = static_cast<UINT>(copy_box.top),
            .front = 0,
            .right = static_cast<UINT>(copy_box.right),
            .bottom = static_cast<UINT>(copy_box.bottom),
            .back = 1,
        };
        // The copy lands at (0, 0) whatever the position of the box, so a small texture serves a
        // box anywhere on the monitor.
        direct3d_.context->CopySubresourceRegion(staging_.Get(), 0, 0, 0, 0, desktop.Get(), 0,
                                                 &box);
        return Acquired::copied;
    }

    Rect output_rect_;
    CaptureMode mode_;
    Direct3D direct3d_;
    com::Ptr<IDXGIOutputDuplication> duplication_;
    com::Ptr<ID3D11Texture2D> staging_;
};

}  // namespace

Result<std::unique_ptr<Duplication>> duplicate(const Output& monitor, CaptureMode mode) {
    // Auto is resolved before anything is made, so the device, the texture format and mode() deal
    // with Sdr or Hdr alone.
    if (mode == CaptureMode::Auto) {
        mode = monitor.is_hdr() ? CaptureMode::Hdr : CaptureMode::Sdr;
    }
    auto direct3d = TRY(create_device(monitor.adapter.Get()));
    const auto start = mode == CaptureMode::Hdr ? duplicate_hdr : duplicate_sdr;
    auto duplication = TRY(start(*monitor.output.Get(), direct3d.device.Get()));
    return std::make_unique<DesktopDuplication>(monitor.rect, mode, std::move(direct3d),
                                                std::move(duplication));
}

}  // namespace qvn::os::dxgi
