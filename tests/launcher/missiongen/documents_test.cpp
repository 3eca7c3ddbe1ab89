// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/missiongen/writers.h"
#include "tests/launcher/missiongen/expected_text.h"

#include <gtest/gtest.h>

using missiongen::MissionInputs;
using missiongen::toFileBytes;
using testtext::crlf;

// Compares the description, briefing and overview texts made from MissionInputs with whole
// expected files, byte for byte. Each test sets its inputs, has the lines built, checks how many
// there are and joins them with toFileBytes. The expected side is a readable literal that crlf()
// expands into CR LF, tabs and runs of blanks. Briefing and overview are pieced together from a
// fixed head, one line that carries the title and a fixed rest.
TEST(DescriptionExt, DefaultInputs)
{
    const missiongen::Lines lines = missiongen::descriptionExtLines(MissionInputs {});
    // The count catches a single entry that holds a line break of its own, which the joined bytes
    // could not show.
    EXPECT_EQ(lines.size(), 21u);
    EXPECT_EQ(toFileBytes(lines), crlf(R"(
respawn = "Seagull";
showGPS = 0;
showcompass = 1;
showMap = 1;
showWatch = 0;
showNotepad = 1;

class CfgMusic
 {
 →tracks[] =
 →→{
    sndSound1
 →→};
<19>
 class sndSound1
 {
 →→name = "sndSound1";
 →→sound[] = {"\sound\soundname.ogg", 10, 1.0};
 →→titles[] = {→};
 };
};
)"));
}

TEST(DescriptionExt, RespawnDebriefingEmptyTypeAndEveryShowFlipped)
{
    MissionInputs in;
    // An empty type does not drop the line; it is written with empty quotes.
    in.respawnType = "";
    in.respawn = in.debriefing = true;
    in.showGps = in.showWatch = true;
    in.showCompass = in.showMap = in.showNotepad = false;
    const missiongen::Lines lines = missiongen::descriptionExtLines(in);
    // Respawn adds two lines and debriefing one to the 21 of the default text.
    EXPECT_EQ(lines.size(), 24u);
    // The compass key is spelled showCompass when off and showcompass when on, as the default text
    // has it. The comparison minds letter case, so both spellings are fixed.
    EXPECT_EQ(toFileBytes(lines), crlf(R"(
respawn = "";
showGPS = 1;
showCompass = 0;
showMap = 0;
showWatch = 1;
showNotepad = 0;
respawn = 3;
respawndelay = 35;
debriefing = 1;

class CfgMusic
 {
 →tracks[] =
 →→{
    sndSound1
 →→};
<19>
 class sndSound1
 {
 →→name = "sndSound1";
 →→sound[] = {"\sound\soundname.ogg", 10, 1.0};
 →→titles[] = {→};
 };
};
)"));
}

TEST(DescriptionExt, RespawnTypeGoesInAsTyped)
{
    MissionInputs in;
    in.respawnType = "Base";
    in.respawn = true;
    const missiongen::Lines lines = missiongen::descriptionExtLines(in);
    EXPECT_EQ(lines.front(), "respawn = \"Base\";");
    // Index 0 is the type and 1 to 5 are the show lines, so the respawn pair follows at 6 and 7.
    // Index 8 is the blank line before the music class because debriefing is left off.
    EXPECT_EQ(lines[6], "respawn = 3;");
    EXPECT_EQ(lines[7], "respawndelay = 35;");
    EXPECT_EQ(lines[8], "");
}

namespace {

// Stops right after the "Plan" anchor, where the title line goes in. The newline at the end is
// needed, as the pieces are joined with nothing between them. Tags such as <h2> pass through
// crlf() unchanged because only "<" followed directly by a digit stands for blanks.
const char* const kBriefingHead = R"(
<html>
<head>
<meta http-equiv="Content-Type"
content="text/html; charset=windows-1250">
<meta name="GENERATOR" content="">
<title>OFP Mission</title>
</head>
<body bgcolor="#FFFFFF">
<br>
<h2><a name="Main"></a></h2>
<br>
<h6>
</h6>
<hr>
<p><a name="Plan"></a>
)";

// Nothing here depends on the title. The odd spellings are part of the expected bytes, so changing
// one here without the writer makes the test fail.
const char* const kBriefingRest = R"(
Follow mission Orders!<BR><BR>
1. Prepare for ambush<BR>
and then <BR>
go to extraction point <BR><BR>
<a href="marker:start1"> (Start 1)</A><BR>
<a href="marker:obj1"> ( Clear 2)</A><BR>
<a href="marker:obj2"> ( Clear 3)</A><BR>
<a href="marker:obj3"> ( Clear 4)</A><BR>
<a href="marker:extract1"> ( Extract 5)</A><BR>
</p>
<hr>
<hr>
<br>
<! ---THE FOLLOWING IS THE TEXT FOR THE THIRD SECTION ON THE OBJECTIVE LIST>
<p><a name = "OBJ_1"></a> Start 1
</p>
<hr>
<! ---THE FOLLOWING IS THE TEXT FOR THE THIRD SECTION ON THE OBJECTIVE LIST>
<p><a name = "OBJ_2"></a> Clear 2
</p>
<hr>
<! ---THE FOLLOWING IS THE TEXT FOR THE THIRD SECTION ON THE OBJECTIVE LIST>
<p><a name = "OBJ_3"></a> Clear 3
</p>
<hr>
<! ---THE FOLLOWING IS THE TEXT FOR THE THIRD SECTION ON THE OBJECTIVE LIST>
<p><a name = "OBJ_4"></a> Clear 4
</p>
<hr>
<! ---THE FOLLOWING IS THE TEXT FOR THE THIRD SECTION ON THE OBJECTIVE LIST>
<p><a name = "OBJ_5"></a> Extract 5
</p>
<hr>
<h2>
<a name="Debriefing:End1">Mission Failed</a>
</h2>
<br>
<p>Maybe next time soldier..If there is one</p>
<br>
<hr>
<br>
<h2>
<a name="Debriefing:End2">Mission Accomplished</a>
</h2>
<br>
<p>Next time it wouldn nott be so easy...  GOOD JOB!</p>
<br>
<hr>
<br>
<h2>
<a name="Debriefing:End3">End 3</a>
</h2>
<br>
<p>Dr. No is escaped... </p>
<br>
<hr>
<br>
<h2>
<a name="Debriefing:End4">End 4 </a>
</h2>
<br>
<p>Reach all Objectives. Good job!!! </p>
<br>
<hr>
<br>
<h2>
<a name="Debriefing:End5">End 5 </a>
</h2>
<br>
<p>You reached all Objectivess. Good job!!! </p>
<br>
<hr>
<br>
<h2>
<a name="Debriefing:End6">End 6 </a>
</h2>
<br>
<p>End 6 Description </p>
<br>
</body>
</html>
)";

// The page title is the fixed word "Overview"; the mission's title comes in the heading line that
// follows this piece.
const char* const kOverviewHead = R"(
<html>

<head>
<meta http-equiv="Content-Type"
content="text/html; charset=windows-1250">
<meta name="GENERATOR" content="">

<title>Overview</title>
</head>

<body bgcolor="#FFFFFF">

<br>
)";

const char* const kOverviewRest = R"(
<p align="center"><img src="coop.paa" width="170" height="64"></p>
<BR>
<p>
<br>
</p>

</body>
</html>
)";

} // namespace

// The title is not escaped: tags, "&" and quotes reach both pages as typed.
TEST(BriefingAndOverview, TitleGoesInUnchanged)
{
    // planLine is the line expected in the briefing, heading the one expected in the overview.
    struct Case {
        std::string title;
        std::string planLine;
        std::string heading;
    };
    // The briefing adds two <BR> to the title, while the overview wraps it in a centred heading.
    // An empty title still yields both lines, so the line counts hold for every case.
    const Case cases[] = {
        { "Clear Base", "Clear Base<BR><BR>", R"(<h2 align="center"><a name="Main">Clear Base</a></h2>)" },
        { "<b>Tom & \"Jerry\"</b>", "<b>Tom & \"Jerry\"</b><BR><BR>",
            R"(<h2 align="center"><a name="Main"><b>Tom & "Jerry"</b></a></h2>)" },
        { "", "<BR><BR>", R"(<h2 align="center"><a name="Main"></a></h2>)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        MissionInputs in;
        in.title = c.title;
        const missiongen::Lines briefing = missiongen::briefingHtmlLines(in);
        const missiongen::Lines overview = missiongen::overviewHtmlLines(in);
        // 15 lines of head, the title line and 81 lines of rest make 97; for the overview it is
        // 13, 1 and 8.
        EXPECT_EQ(briefing.size(), 97u);
        EXPECT_EQ(overview.size(), 22u);
        EXPECT_EQ(toFileBytes(briefing), crlf(kBriefingHead) + c.planLine + "\r\n" + crlf(kBriefingRest));
        EXPECT_EQ(toFileBytes(overview), crlf(kOverviewHead) + c.heading + "\r\n" + crlf(kOverviewRest));
    }
}
