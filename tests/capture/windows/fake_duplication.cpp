/*
 * Overwrites entries in the method table of the system's outputs, so that code which asks an
 * output for a duplication gets one that serves pictures from the test's desktop object. The
 * replacements are free functions without state of their own; they and the duplications reach the
 * desktop through one global pointer. Each acquire takes the next outcome from the desktop's queue
 * and, where that brings a picture, uploads the canvas as a texture on the caller's device. The
 * caller must release a frame before it acquires another, and a duplication before it opens the
 * next.
 */
#include "capture/windows/fake_duplication.h"

#include <utility>

#include "os/screen/windows/output.h"
#include "support/support.h"

namespace qvn::test {
namespace {

namespace com = os::com;
using Frame = FakeDesktop::Frame;

/// Places in the method table of IDXGIOutput6.
enum class Method { duplicate_output = 22, duplicate_output1 = 26, get_desc1 = 27 };

// Set while a desktop lives, and read by all the replacements. There can be one desktop at a time,
// and it must outlive its duplications.
FakeDesktop* desktop = nullptr;

template <class Element>
com::Ptr<IDXGIResource> upload(ID3D11Device& device, const strip::painter::Pixels<Element>& image) {
    const D3D11_TEXTURE2D_DESC description{
        .Width = FakeDesktop::kWidth,
        .Height = FakeDesktop::kHeight,
        .MipLevels = 1,
        .ArraySize = 1,
        .Format = desktop->format,
        .SampleDesc = {.Count = 1},
        .BindFlags = D3D11_BIND_SHADER_RESOURCE,
    };
    // The pitch counts elements, while Direct3D wants the length of a row in bytes.
    const D3D11_SUBRESOURCE_DATA data{image.elements.data(),
                                      static_cast<UINT>(image.view().pitch * sizeof(Element))};
    const auto texture = must(com::obtain<ID3D11Texture2D>(
        [&](auto** made) { return device.CreateTexture2D(&description, &data, made); }));
    return must(com::query<IDXGIResource>(*texture.Get()));
}

// COM objects are deleted by their own `Release`, never through an interface.
#pragma clang diagnostic ignored "-Wnon-virtual-dtor"

class FakeDuplication final : public IDXGIOutputDuplication {
public:
    explicit FakeDuplication(IUnknown& device) : device_(must(com::query<ID3D11Device>(device))) {
        ++desktop->duplications_alive;
    }

    ULONG AddRef() override { return ++references_; }

    // The count of living duplications drops before the object goes, so the caller may open a new
    // one at once. The last return is a plain 0, because the member no longer exists by then.
    ULONG Release() override {
        if (--references_ > 0) return references_;
        --desktop->duplications_alive;
        delete this;
        return 0;
    }

    HRESULT AcquireNextFrame(UINT timeout_ms, DXGI_OUTDUPL_FRAME_INFO* info,
                             IDXGIResource** image) override {
        // The caller has to poll. Any other timeout fails the test, though the call still goes on.
        EXPECT_EQ(timeout_ms, 0U);
        // Checked before the queue is touched, so a wrong call does not use up a scripted outcome.
        if (frame_held_) return DXGI_ERROR_INVALID_CALL;
        const Frame frame = next_frame();
        // These three outcomes hand out no image and leave nothing to release.
        if (frame == Frame::time_out) return DXGI_ERROR_WAIT_TIMEOUT;
        if (frame == Frame::access_lost) return DXGI_ERROR_ACCESS_LOST;
        if (frame == Frame::device_removed) return DXGI_ERROR_DEVICE_REMOVED;

        *info = {.LastPresentTime = {.QuadPart = frame == Frame::image ? 1 : 0}};
        *image = (desktop->format == DXGI_FORMAT_B8G8R8A8_UNORM
                      ? upload(*device_.Get(), desktop->canvas.sdr())
                      : upload(*device_.Get(), desktop->canvas.hdr()))
                     .Detach();
        // A pointer-only frame gets here too. Its present time is 0 instead of 1, but it carries a
        // texture and must be released like any other.
        frame_held_ = true;
        return S_OK;
    }

    HRESULT ReleaseFrame() override {
        // Reads and clears the flag in one step, so a second release in a row is an invalid call.
        return std::exchange(frame_held_, false) ? S_OK : DXGI_ERROR_INVALID_CALL;
    }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    HRESULT SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
    HRESULT SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }
    HRESULT GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
    HRESULT GetParent(REFIID, void**) override { return E_NOTIMPL; }
    void GetDesc(DXGI_OUTDUPL_DESC*) override {}
    HRESULT GetFrameDirtyRects(UINT, RECT*, UINT*) override { return E_NOTIMPL; }
    HRESULT GetFrameMoveRects(UINT, DXGI_OUTDUPL_MOVE_RECT*, UINT*) override { return E_NOTIMPL; }
    HRESULT GetFramePointerShape(UINT, void*, UINT*, DXGI_OUTDUPL_POINTER_SHAPE_INFO*) override {
        return E_NOTIMPL;
    }
    HRESULT MapDesktopSurface(DXGI_MAPPED_RECT*) override { return E_NOTIMPL; }
    HRESULT UnMapDesktopSurface() override { return E_NOTIMPL; }

private:
    static Frame next_frame() {
        // Images follow without end, so a test needs to script only the outcomes that differ.
        if (desktop->upcoming.empty()) return Frame::image;
        const Frame frame = desktop->upcoming.front();
        desktop->upcoming.pop_front();
        return frame;
    }

    com::Ptr<ID3D11Device> device_;
    // This first reference belongs to whoever receives the new object, which is why no `AddRef`
    // follows its creation.
    ULONG references_ = 1;
    bool frame_held_ = false;
};

HRESULT duplicate_as(DXGI_FORMAT format, IUnknown* device, IDXGIOutputDuplication** made) {
    if (desktop->duplications_alive > 0) return E_INVALIDARG;
    // Decides how later frames are uploaded, and lets a test see which format was asked for.
    desktop->format = format;
    *made = new FakeDuplication(*device);
    return S_OK;
}

HRESULT duplicate_output(IDXGIOutput6*, IUnknown* device, IDXGIOutputDuplication** made) {
    return duplicate_as(DXGI_FORMAT_B8G8R8A8_UNORM, device, made);
}

HRESULT duplicate_output1(IDXGIOutput6*, IUnknown* device, UINT flags, UINT format_count,
                          const DXGI_FORMAT* formats, IDXGIOutputDuplication** made) {
    // With exactly one format there is nothing to choose between, so reading the first is enough.
    if (flags != 0 || format_count != 1) return E_INVALIDARG;
    return duplicate_as(*formats, device, made);
}

// Fills in the colour space alone; the other fields stay as the caller left them.
HRESULT get_desc1(IDXGIOutput6*, DXGI_OUTPUT_DESC1* description) {
    description->ColorSpace = desktop->hdr ? DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020
                                           : DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
    return S_OK;
}

}  // namespace

/// Replaces one entry of the method table that all outputs share.
class FakeDesktop::Patch {
public:
    // An object of this kind starts with a pointer to its method table, and the entry lies
    // `method` places into it. The old entry is read before the write, as the destructor has to
    // put it back.
    Patch(IDXGIOutput6* output, Method method, auto* replacement)
        : entry_(*reinterpret_cast<void***>(output) + std::to_underlying(method)),
          original_(*entry_) {
        write(reinterpret_cast<void*>(replacement));
    }
    Patch(const Patch&) = delete;
    ~Patch() { write(original_); }

private:
    void write(void* method) const {
        DWORD protection = 0;
        // The entry is made writable for one store. If that fails, the assertion returns from here
        // and nothing is written.
        ASSERT_TRUE(VirtualProtect(entry_, sizeof(*entry_), PAGE_READWRITE, &protection));
        *entry_ = method;
        VirtualProtect(entry_, sizeof(*entry_), protection, &protection);
    }

    void** entry_;
    void* original_;
};

FakeDesktop::FakeDesktop() {
    desktop = this;
    const auto monitor = must(os::dxgi::output_holding({0, 0, kWidth, kHeight}));
    const auto output = must(com::query<IDXGIOutput6>(*monitor.output.Get()));
    // A patch points into the shared table and not at this output, so it stays in force when the
    // output is released at the end of the constructor.
    patches_.emplace_back(output.Get(), Method::duplicate_output, duplicate_output);
    patches_.emplace_back(output.Get(), Method::duplicate_output1, duplicate_output1);
    patches_.emplace_back(output.Get(), Method::get_desc1, get_desc1);
}

// The patches are members, so they are undone only after this body has cleared the pointer.
// Whoever uses the outputs must have stopped by then.
FakeDesktop::~FakeDesktop() {
    EXPECT_EQ(duplications_alive, 0);
    desktop = nullptr;
}

}  // namespace qvn::test
