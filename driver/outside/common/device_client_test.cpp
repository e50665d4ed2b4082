// A kept connection carries a session's requests, and a request after one
// that failed, after a long pause or from a second thread still gets its
// answer.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "device_client.h"
#include "device_sim.h"

namespace {

struct KeptConnection : ::testing::Test {
  devsim::Simulator sim;
  devclient::Endpoint endpoint;

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sim.Start(R"({"printers": [{"name": "a"}]})", error)) << error;
    endpoint.host = "127.0.0.1";
    endpoint.port = sim.Port("a");
  }

  bool Check(devclient::Connection& c, std::string* detail = nullptr) {
    std::string answer, d;
    bool ok = c.Post("/check", "{}", answer, d) && answer.find("\"result\":0") != std::string::npos;
    if (detail) *detail = d;
    return ok;
  }
};

TEST_F(KeptConnection, RequestsShareOneConnectionUntilOneFailsOrItIdles) {
  devclient::Connection c(endpoint);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Check(c)) << i;
  EXPECT_EQ(c.opened(), 1);
  std::string detail;

  // An answer broken off closes the connection; the next request connects afresh.
  devsim::Faults drop;
  drop.drop = true;
  sim.SetFaults("a", drop);
  EXPECT_FALSE(Check(c, &detail));
  EXPECT_EQ(detail, "DeviceNoAnswer");
  sim.SetFaults("a", devsim::Faults{});
  EXPECT_TRUE(Check(c));
  EXPECT_TRUE(Check(c));
  EXPECT_EQ(c.opened(), 2);

  // Past the idle limit a connection is not reused.
  std::this_thread::sleep_for(std::chrono::milliseconds(devclient::Connection::kReuseIdleMs + 100));
  EXPECT_TRUE(Check(c));
  EXPECT_TRUE(Check(c));
  EXPECT_EQ(c.opened(), 3);
  EXPECT_EQ(sim.Count("a", "check"), 9);
}

TEST_F(KeptConnection, ThreadsSharingOneConnectionEachGetTheirAnswer) {
  devclient::Connection c(endpoint);
  std::vector<std::thread> threads;
  std::vector<int> answered(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) answered[t] += Check(c);
    });
  for (auto& t : threads) t.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(answered[t], 25) << t;
  EXPECT_EQ(sim.Count("a", "check"), 100);
}

// A secure endpoint speaks TLS to the device's secure port and trusts only
// the certificate it names: with the device's own the request is answered;
// with another device's, or a file that holds none, it never reaches the
// device.
TEST(SecureEndpoint, TrustsOnlyTheNamedCertificate) {
  devsim::Simulator sim;
  std::string error;
  ASSERT_TRUE(sim.Start(R"({"printers": [{"name": "a", "check": {"secure": 1}},
                                          {"name": "b", "check": {"secure": 1}}, {"name": "plain"}]})",
                        error))
      << error;
  EXPECT_EQ(sim.SecurePort("plain"), 0);
  EXPECT_TRUE(sim.Certificate("plain").empty());
  ASSERT_NE(sim.SecurePort("a"), 0);
  ASSERT_NE(sim.Certificate("a"), sim.Certificate("b"));
  const std::string dir = ::testing::TempDir();
  struct Case {
    const char* name;
    std::string pem;
    const char* detail;
  } cases[] = {
      {"its own", sim.Certificate("a"), nullptr},
      {"another device's", sim.Certificate("b"), "DeviceCertificateRefused"},
      {"no certificate in the file", "-----BEGIN NOTHING-----\n", "DeviceCertificateUnreadable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir + "/named.pem";
    std::ofstream(file, std::ios::trunc) << c.pem;
    devclient::Endpoint e{"127.0.0.1", sim.SecurePort("a"), true, file};
    sim.ResetCounters("a");
    std::string answer, detail;
    const bool ok = devclient::Post(e, "/access", "{}", answer, detail);
    EXPECT_EQ(ok, c.detail == nullptr) << detail;
    if (c.detail) {
      EXPECT_EQ(detail, c.detail);
    }
    EXPECT_EQ(sim.Count("a", "access"), ok ? 1 : 0);
  }
  // The secure port speaks nothing but TLS.
  devclient::Endpoint plain{"127.0.0.1", sim.SecurePort("a"), false, {}};
  std::string answer, detail;
  EXPECT_FALSE(devclient::Post(plain, "/check", "{}", answer, detail));
}

}  // namespace
