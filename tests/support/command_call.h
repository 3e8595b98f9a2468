#pragma once
// Shared by the command suites: calls a command of a table the way the front end does, from
// `window` (the main window unless given), and returns its answer.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/json.h"
#include "shell/dispatcher.h"

namespace morvask::testing {

inline shell::Answer call_command(const shell::CommandTable& table, const std::string& name, const Json& args,
                                  shell::WindowRef window = shell::WindowRef{"main", {}}) {
    shell::Answer answer;
    shell::Request request{name, shell::RequestBody::json(args.dump()), std::move(window),
                           std::make_shared<shell::Responder>([&](shell::Answer a) { answer = std::move(a); })};
    EXPECT_TRUE(shell::invoke_handler(table, request)) << name;
    return answer;
}

}  // namespace morvask::testing
