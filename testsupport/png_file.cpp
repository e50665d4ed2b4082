#include "testsupport/png_file.h"

#include <png.h>
#include <zlib.h>

#include <cstring>

#include <fstream>
#include <vector>

namespace vlmtest {

bool WriteRgbPng(const std::string& path, uint32_t width, uint32_t height,
                 const std::function<void(uint32_t y, uint8_t* rgb)>& row) {
  std::string png = "\x89PNG\r\n\x1A\n";
  auto u32 = [](std::string* to, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) to->push_back(static_cast<char>(v >> shift));
  };
  auto chunk = [&](const char* kind, const std::string& data) {
    u32(&png, static_cast<uint32_t>(data.size()));
    const std::string body = kind + data;
    png += body;
    u32(&png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  };
  std::string header;
  u32(&header, width);
  u32(&header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
  chunk("IHDR", header);
  std::vector<Bytef> line(size_t(width) * 3 + 1, 0), out(1 << 16);
  std::string idat;
  z_stream z{};
  if (deflateInit(&z, 6) != Z_OK) return false;
  for (uint32_t y = 0; y <= height; ++y) {
    if (y < height) {
      line[0] = 0;  // no row filter
      row(y, line.data() + 1);
    }
    z.next_in = line.data();
    z.avail_in = y < height ? uInt(line.size()) : 0;
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      deflate(&z, y < height ? Z_NO_FLUSH : Z_FINISH);
      idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  chunk("IDAT", idat);
  chunk("IEND", "");
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << png;
  return bool(file.flush());
}

bool ReadRgbPng(const std::string& path, uint32_t* width, uint32_t* height, std::vector<uint8_t>* rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb->resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) {
    rgb->clear();
    return false;
  }
  *width = image.width;
  *height = image.height;
  return true;
}

}  // namespace vlmtest
