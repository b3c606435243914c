// The program's pictures: PNG resources converted from its drawings at build time (at twice their
// designed size), decoded through the Windows Imaging Component into bitmaps of the size they are shown
// at, and drawn with their transparency.
#pragma once

#include <windows.h>

namespace vigilato::win32_shell {

class Picture {
 public:
  Picture() = default;
  // The picture of `resource`, scaled to `width` x `height` pixels. Empty when it cannot be decoded.
  Picture(int resource, int width, int height);
  ~Picture();
  Picture(Picture&& other) noexcept;
  Picture& operator=(Picture&& other) noexcept;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  bool Empty() const { return bitmap_ == nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Draws the picture with its top left corner at (x, y), blended over what is there.
  void Draw(HDC dc, int x, int y) const;

 private:
  void Release();

  HBITMAP bitmap_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// The picture's own size at the designed resolution: half the size of the converted resource.
SIZE DesignedPictureSize(int resource);

}  // namespace vigilato::win32_shell
