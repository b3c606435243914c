/*
 * Turns a PNG resource into a 32-bit bitmap of a requested size and blends it onto a device
 * context. The constructor runs the whole chain: resource bytes, stream, decoder, first frame,
 * scaler, pixel converter, and last a DIB section that receives the pixels. A failure at any step
 * leaves the picture empty, and drawing an empty one does nothing. The imaging factory is kept per
 * thread, while bitmaps and memory device contexts are entered in the shell's tally when made and
 * when released.
 */
#include "desktop/win32/picture.h"

#include <objbase.h>
#include <wincodec.h>

#include <utility>

#include "desktop/win32/shell_object_count.h"
#include "desktop/win32/win32_window.h"

namespace vigilato::win32_shell {
namespace {

// Holds one reference of a COM object.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (object_ != nullptr) object_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  // For a call that fills the pointer. What is already held is not released first, so hand it out
  // only while the reference is empty.
  T** Out() { return &object_; }
  T* operator->() const { return object_; }
  T* Get() const { return object_; }

 private:
  T* object_ = nullptr;
};

IWICImagingFactory* ImagingFactory() {
  // The decoder needs COM on the windows' thread; a second initialisation of the thread is harmless.
  thread_local const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  (void)com;
  // Made once for each thread, after COM is initialised above. A failure is kept as well: later
  // calls on that thread get the same null without a new attempt.
  thread_local IWICImagingFactory* factory = [] {
    IWICImagingFactory* made = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(&made))))
      made = nullptr;
    return made;
  }();
  return factory;
}

// The decoded first frame of a PNG resource.
bool DecodeResource(int resource, IWICBitmapFrameDecode** frame, ComRef<IWICStream>& stream,
                    ComRef<IWICBitmapDecoder>& decoder) {
  IWICImagingFactory* factory = ImagingFactory();
  if (factory == nullptr) return false;
  HRSRC found = FindResourceW(ProgramInstance(), MAKEINTRESOURCEW(resource), MAKEINTRESOURCEW(10));  // RCDATA
  if (found == nullptr) return false;
  HGLOBAL loaded = LoadResource(ProgramInstance(), found);
  const DWORD size = SizeofResource(ProgramInstance(), found);
  // Resource memory belongs to the loaded module, so there is nothing to free on any return path.
  auto* bytes = static_cast<BYTE*>(LockResource(loaded));
  if (bytes == nullptr || size == 0) return false;
  // The stream reads the resource bytes in place and makes no copy of them.
  if (FAILED(factory->CreateStream(stream.Out())) || FAILED(stream->InitializeFromMemory(bytes, size)))
    return false;
  if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.Out())))
    return false;
  return SUCCEEDED(decoder->GetFrame(0, frame));
}

}  // namespace

Picture::Picture(int resource, int width, int height) {
  // Also keeps negative numbers out of the casts to UINT below.
  if (width <= 0 || height <= 0) return;
  // Locals are destroyed in reverse order, so the frame is released before the decoder and the
  // decoder before the stream it reads from.
  ComRef<IWICStream> stream;
  ComRef<IWICBitmapDecoder> decoder;
  ComRef<IWICBitmapFrameDecode> frame;
  if (!DecodeResource(resource, frame.Out(), stream, decoder)) return;
  // Not null here: decoding has just succeeded with this thread's factory.
  IWICImagingFactory* factory = ImagingFactory();
  ComRef<IWICBitmapScaler> scaler;
  ComRef<IWICFormatConverter> converter;
  // Scaler and converter only describe the work; the pixels are pulled through them by CopyPixels.
  // The target format has its colours premultiplied by alpha, which AlphaBlend requires in Draw.
  if (FAILED(factory->CreateBitmapScaler(scaler.Out())) ||
      FAILED(scaler->Initialize(frame.Get(), static_cast<UINT>(width), static_cast<UINT>(height),
                                WICBitmapInterpolationModeFant)) ||
      FAILED(factory->CreateFormatConverter(converter.Out())) ||
      FAILED(converter->Initialize(scaler.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom)))
    return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as WIC delivers the rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return;
  NoteMade(ShellObject::kBitmap);
  // Four bytes a pixel, so rows already end on the 32-bit boundary a DIB needs and have no
  // padding: 3 x 2 pixels give a stride of 12 and a buffer of 24 bytes.
  const UINT stride = static_cast<UINT>(width) * 4;
  if (FAILED(converter->CopyPixels(nullptr, stride, stride * static_cast<UINT>(height),
                                   static_cast<BYTE*>(bits)))) {
    // The bitmap is not yet in bitmap_, so the destructor would not delete it.
    DeleteShellObject(ShellObject::kBitmap, bitmap);
    return;
  }
  // Set only after every step succeeded, so a failed picture stays empty with a size of 0 x 0.
  bitmap_ = bitmap;
  width_ = width;
  height_ = height;
}

Picture::~Picture() { Release(); }

Picture::Picture(Picture&& other) noexcept
    : bitmap_(std::exchange(other.bitmap_, nullptr)), width_(other.width_), height_(other.height_) {}

Picture& Picture::operator=(Picture&& other) noexcept {
  // Without this check, assigning a picture to itself would delete its own bitmap.
  if (this != &other) {
    Release();
    bitmap_ = std::exchange(other.bitmap_, nullptr);
    width_ = other.width_;
    height_ = other.height_;
  }
  return *this;
}

void Picture::Release() {
  DeleteShellObject(ShellObject::kBitmap, bitmap_);
  bitmap_ = nullptr;
}

void Picture::Draw(HDC dc, int x, int y) const {
  if (bitmap_ == nullptr) return;
  HDC source = CreateCompatibleDC(dc);
  if (source == nullptr) return;
  NoteMade(ShellObject::kDeviceContext);
  // The former bitmap is put back before the DC is deleted, so bitmap_ is selected nowhere when it
  // is later deleted.
  HGDIOBJ previous = SelectObject(source, bitmap_);
  // 255 adds no overall fading: the transparency comes from each pixel's own alpha.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width_, height_, source, 0, 0, width_, height_, blend);
  SelectObject(source, previous);
  DeleteDC(source);
  NoteReleased(ShellObject::kDeviceContext);
}

SIZE DesignedPictureSize(int resource) {
  ComRef<IWICStream> stream;
  ComRef<IWICBitmapDecoder> decoder;
  ComRef<IWICBitmapFrameDecode> frame;
  UINT width = 0;
  UINT height = 0;
  if (!DecodeResource(resource, frame.Out(), stream, decoder) || FAILED(frame->GetSize(&width, &height)))
    return SIZE{0, 0};
  // Integer halves: a resource of 65 x 48 pixels gives 32 x 24.
  return SIZE{static_cast<LONG>(width / 2), static_cast<LONG>(height / 2)};
}

}  // namespace vigilato::win32_shell
