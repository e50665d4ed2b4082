// The simulator's description files: broken ones are refused with a message
// that says why; good ones serve each printer on a port of its own.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "device_sim.h"

namespace {

TEST(DeviceSim, BrokenDescriptionsAreRefusedWithTheirReason) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "the description is not a JSON object"},
      {"[1,2]", "the description is not a JSON object"},
      {"{\"printers\": []}", "the description has no \"printers\" list"},
      {"{\"printers\": [{\"port\": 1}]}", "a printer without a \"name\""},
      {"{\"printers\": [{\"name\": \"a\"}, {\"name\": \"a\"}]}", "two printers named \"a\""},
      {"{\"printers\": [{\"name\": \"a\", \"accounts\": 5}]}", "a: \"accounts\" must be a list"},
  };
  for (const Case& c : cases) {
    devsim::Simulator sim;
    std::string error;
    EXPECT_FALSE(sim.Start(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(sim.Names().empty()) << c.text;
  }
}

TEST(DeviceSim, PrintersListenApartAndCountTheirRequests) {
  devsim::Simulator sim;
  std::string error;
  ASSERT_TRUE(sim.Start(R"({"printers": [{"name": "a"}, {"name": "b"}, {"name": "c", "faults": {"refuse": 1}}]})",
                        error))
      << error;
  EXPECT_NE(sim.Port("a"), sim.Port("b"));
  httplib::Client a("127.0.0.1", sim.Port("a"));
  auto res = a.Post("/check", "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_NE(res->body.find("\"result\":0"), std::string::npos);
  res = a.Post("/check", "not json", "application/json");
  ASSERT_TRUE(res);
  EXPECT_NE(res->body.find("RequestMalformed"), std::string::npos);
  EXPECT_EQ(sim.Count("a", "check"), 2);
  EXPECT_EQ(sim.Count("b", "check"), 0);
  httplib::Client c("127.0.0.1", sim.Port("c"));
  c.set_connection_timeout(1, 0);
  EXPECT_FALSE(c.Post("/check", "{}", "application/json"));  // refused
}

}  // namespace
