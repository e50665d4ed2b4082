// Job texts the parser refuses, each with the message that names the fault.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "jobfile.h"

namespace vlmprinttest {

struct RefusedJob {
  const char* text;
  const char* message;
};

inline void ExpectRefused(std::span<const RefusedJob> cases) {
  for (const RefusedJob& c : cases) {
    SCOPED_TRACE(c.text);
    vlmprint::JobFile job;
    std::string error;
    EXPECT_FALSE(vlmprint::ParseJobFile(c.text, &job, &error));
    EXPECT_EQ(error, c.message);
  }
}

}  // namespace vlmprinttest
