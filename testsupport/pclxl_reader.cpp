#include "testsupport/pclxl_reader.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

namespace vlmtest {
namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  longjmp(e->jump, 1);
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, pxl::Image* image, std::string* error) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  std::vector<uint8_t> pixels;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (error) *error = std::string("JPEG: ") + err.message;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  size_t row = size_t(cinfo.output_width) * cinfo.output_components;
  pixels.resize(row * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW line = pixels.data() + row * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &line, 1);
  }
  image->width = cinfo.output_width;
  image->height = cinfo.output_height;
  image->components = cinfo.output_components;
  image->bitsPerPixel = 8 * cinfo.output_components;
  image->rowBytes = row;
  image->pixels = std::move(pixels);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

pxl::Job ReadJob(const std::vector<uint8_t>& bytes) {
  pxl::Job job;
  std::string error;
  if (!pxl::ParseJob(bytes.data(), bytes.size(), &job, &error)) ADD_FAILURE() << "malformed stream: " << error;
  return job;
}

std::vector<std::string> OperatorNames(const pxl::Job& job) {
  std::vector<std::string> names;
  for (const pxl::Op& op : job.ops) names.push_back(pxl::OperatorName(op.opcode));
  return names;
}

pxl::Image ReadImage(const pxl::Job& job, size_t begin) {
  pxl::Image image;
  std::string error;
  if (!pxl::DecodeImage(job.ops, begin, &image, &error, DecodeJpeg)) ADD_FAILURE() << "image: " << error;
  return image;
}

}  // namespace vlmtest
