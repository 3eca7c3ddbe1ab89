// SPDX-License-Identifier: GPL-3.0-or-later
// The status responder's descriptions: what tests and the demo can ask of it.
#include "tools/status_reply.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Checks the text that drives the responder: it is read into a Description, stepAt picks the step
// for a time in milliseconds, and buildReply turns that step into a datagram. The second test
// feeds faulty texts and wants an exception that names the line.
TEST(ResponderDescription, CycleRunsThroughStatesAndPlayerCounts)
{
    responder::Description d;
    responder::readDescription("# demo\nplayers=4\ncycle=2:10:1, 14:5\n", d);
    ASSERT_EQ(d.players.size(), 4u);
    struct {
        long long at;
        const char* state;
        // A step without a count of its own, such as 14:5, gives -1. The cycle lasts 10 + 5
        // seconds, so 15000 is the first step again.
        int players;
    } cases[]
        = { { 0, "2", 1 }, { 9999, "2", 1 }, { 10000, "14", -1 }, { 14999, "14", -1 }, { 15000, "2", 1 } };
    for (const auto& c : cases) {
        const responder::Step s = responder::stepAt(d, c.at);
        EXPECT_EQ(s.state, c.state) << c.at;
        EXPECT_EQ(s.players, c.players) << c.at;
    }
    const std::string reply = responder::buildReply(d, responder::stepAt(d, 0), 3);
    EXPECT_NE(reply.find("\\numplayers\\1\\"), std::string::npos);
    EXPECT_EQ(reply.find("player_1"), std::string::npos);
    EXPECT_NE(reply.find("\\gstate\\2\\"), std::string::npos);
    // The tail is 19 characters long; its 3 is the number passed to buildReply.
    EXPECT_EQ(reply.substr(reply.size() - 19), "\\final\\\\queryid\\3.1");
}

TEST(ResponderDescription, MistakesAreReportedWithTheLine)
{
    responder::Description d;
    for (const char* text :
        { "hostname=a\nnonsense\n", "colour=red\n", "cycle=2:0\n", "mode=loud\n", "delay=soon\n" }) {
        try {
            responder::readDescription(text, d);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& e) {
            // rfind with position 0 looks at the start alone, so 0 means the message begins with
            // "line ".
            EXPECT_EQ(std::string(e.what()).rfind("line ", 0), 0u) << e.what();
        }
    }
}

} // namespace
