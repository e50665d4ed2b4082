// Which addresses vlmprops --open-urls gives to the browser, and that the
// address reaches the program as one argument, never through a shell.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "url_opener.h"

namespace {

TEST(OpenUrls, OnlyWebAddressesWithAHost) {
  struct Row {
    const char* url;
    bool web;
  };
  const Row rows[] = {
      {"http://192.168.1.20/", true},      {"HTTPS://[fe80::1]/", true},   {"http://printer.local:8080/", true},
      {"file:///etc/passwd", false},       {"javascript:alert(1)", false}, {"http:///path", false},
      {"http://", false},                  {"http://a b/", false},         {"http://a/\x1b[31m", false},
      {"ftp://host/", false},              {"", false},                    {nullptr, false},
  };
  for (const Row& r : rows) EXPECT_EQ(IsWebAddress(r.url), r.web) << (r.url ? r.url : "(none)");
}

std::string ReadWhenThere(const std::filesystem::path& file) {
  for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the script's write is done
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(OpenUrls, TheAddressIsOneArgumentAndNoShellReadsIt) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vlmprops-open-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path program = dir / "opener", out = dir / "args", marker = dir / "ran";
  {
    std::ofstream script(program);
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << ".tmp' && mv '" << out.string()
           << ".tmp' '" << out.string() << "'\n";
  }
  chmod(program.c_str(), 0755);
  // Shell syntax in an address is only text to the program.
  std::string path = program.string();
  const std::string url = "http://host/a;b$(touch${IFS}" + marker.string() + ")&&touch${IFS}" + marker.string();
  EXPECT_TRUE(OpenWebAddress(url.c_str(), path.data()));
  EXPECT_EQ(ReadWhenThere(out), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(marker));

  EXPECT_FALSE(OpenWebAddress("file:///etc/passwd", path.data())) << "not a web address: declined";
  std::string missing = (dir / "no-such-program").string();
  EXPECT_FALSE(OpenWebAddress("http://192.0.2.1/", missing.data())) << "a program that cannot start";
  std::filesystem::remove_all(dir);
}

}  // namespace
