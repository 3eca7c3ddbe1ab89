// SPDX-License-Identifier: GPL-3.0-or-later
// description.ext, briefing.html and overview.html.
#include "launcher/missiongen/writers.h"

#include <array>
#include <string_view>

namespace missiongen {

// Builds the text of three mission documents as lists of lines without line ends. Each function
// works from its MissionInputs alone and touches no file, so storing the result is left to the
// caller. Lines are appended in document order, which makes the order of the statements the layout
// of the file. description.ext follows the switches in the inputs, while the two HTML pages are
// fixed text that takes only the title from them.
Lines descriptionExtLines(const MissionInputs& in)
{
    Lines out;
    // respawnType goes between the quotes as it stands, so it must not hold a double quote itself.
    out.push_back("respawn = \"" + in.respawnType + "\";");
    out.emplace_back(in.showGps ? "showGPS = 1;" : "showGPS = 0;");
    // The key's spelling differs between the two values.
    out.emplace_back(in.showCompass ? "showcompass = 1;" : "showCompass = 0;");
    out.emplace_back(in.showMap ? "showMap = 1;" : "showMap = 0;");
    out.emplace_back(in.showWatch ? "showWatch = 1;" : "showWatch = 0;");
    out.emplace_back(in.showNotepad ? "showNotepad = 1;" : "showNotepad = 0;");
    if (in.respawn) {
        out.emplace_back("respawn = 3;");
        out.emplace_back("respawndelay = 35;");
    }
    // Unlike the show switches above, a cleared debriefing adds no line at all instead of a 0.
    if (in.debriefing)
        out.emplace_back("debriefing = 1;");
    // The same block for each mission. The entry in tracks[] refers to the class below by its
    // name, so sndSound1 has to be renamed in both places together.
    const Lines music {
        "",
        "class CfgMusic",
        " {",
        " \ttracks[] =",
        " \t\t{",
        "    sndSound1",
        " \t\t};",
        std::string(19, ' '),
        " class sndSound1",
        " {",
        " \t\tname = \"sndSound1\";",
        " \t\tsound[] = {\"\\sound\\soundname.ogg\", 10, 1.0};",
        " \t\ttitles[] = {\t};",
        " };",
        "};",
    };
    out.insert(out.end(), music.begin(), music.end());
    return out;
}

// Joins the page from three parts: the fixed head with the plan, one section for each objective
// and one for each debriefing. The last two come from tables, so a new entry gets the same frame
// as the others.
Lines briefingHtmlLines(const MissionInputs& in)
{
    // The "marker:" links name markers on the mission's map, not anchors of this page, so they
    // lead somewhere only if the mission has markers with these names.
    Lines out {
        "<html>",
        "<head>",
        R"(<meta http-equiv="Content-Type")",
        R"(content="text/html; charset=windows-1250">)",
        R"(<meta name="GENERATOR" content="">)",
        "<title>OFP Mission</title>",
        "</head>",
        R"(<body bgcolor="#FFFFFF">)",
        "<br>",
        R"(<h2><a name="Main"></a></h2>)",
        "<br>",
        "<h6>",
        "</h6>",
        "<hr>",
        R"(<p><a name="Plan"></a>)",
        // The title goes in as typed, markup included.
        in.title + "<BR><BR>",
        "Follow mission Orders!<BR><BR>",
        "1. Prepare for ambush<BR>",
        "and then <BR>",
        "go to extraction point <BR><BR>",
        R"(<a href="marker:start1"> (Start 1)</A><BR>)",
        R"(<a href="marker:obj1"> ( Clear 2)</A><BR>)",
        R"(<a href="marker:obj2"> ( Clear 3)</A><BR>)",
        R"(<a href="marker:obj3"> ( Clear 4)</A><BR>)",
        R"(<a href="marker:extract1"> ( Extract 5)</A><BR>)",
        "</p>",
        "<hr>",
        "<hr>",
        "<br>",
    };

    // Each entry opens a paragraph that the loop closes. The anchors count from 1 across all five
    // objectives, while the obj markers count only the middle three: "Clear 2" is OBJ_2 here but
    // links to marker obj1 in the plan above.
    constexpr std::array<std::string_view, 5> objectives { R"(<p><a name = "OBJ_1"></a> Start 1)",
        R"(<p><a name = "OBJ_2"></a> Clear 2)", R"(<p><a name = "OBJ_3"></a> Clear 3)",
        R"(<p><a name = "OBJ_4"></a> Clear 4)", R"(<p><a name = "OBJ_5"></a> Extract 5)" };
    for (std::string_view objective : objectives) {
        out.emplace_back("<! ---THE FOLLOWING IS THE TEXT FOR THE THIRD SECTION ON THE OBJECTIVE LIST>");
        // emplace_back is needed because a string_view turns into a std::string only by explicit
        // construction, which push_back would not do.
        out.emplace_back(objective);
        out.emplace_back("</p>");
        out.emplace_back("<hr>");
    }

    // The game picks the section by the number of the mission's ending, so number and text belong
    // together: End1 carries the failure text and End2 the success. A changed order of the entries
    // moves the sections on the page, not their meaning.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 6> debriefings { {
        { R"(<a name="Debriefing:End1">Mission Failed</a>)",
            "<p>Maybe next time soldier..If there is one</p>" },
        { R"(<a name="Debriefing:End2">Mission Accomplished</a>)",
            "<p>Next time it wouldn nott be so easy...  GOOD JOB!</p>" },
        { R"(<a name="Debriefing:End3">End 3</a>)", "<p>Dr. No is escaped... </p>" },
        { R"(<a name="Debriefing:End4">End 4 </a>)", "<p>Reach all Objectives. Good job!!! </p>" },
        { R"(<a name="Debriefing:End5">End 5 </a>)", "<p>You reached all Objectivess. Good job!!! </p>" },
        { R"(<a name="Debriefing:End6">End 6 </a>)", "<p>End 6 Description </p>" },
    } };
    for (std::size_t e = 0; e < debriefings.size(); ++e) {
        out.emplace_back("<h2>");
        out.emplace_back(debriefings[e].first);
        out.emplace_back("</h2>");
        out.emplace_back("<br>");
        out.emplace_back(debriefings[e].second);
        out.emplace_back("<br>");
        // The rule and the break stand between sections, so the last one gets none. With six
        // entries, e + 1 is 6 at End 6 and the test fails, which leaves five separators.
        if (e + 1 < debriefings.size()) {
            out.emplace_back("<hr>");
            out.emplace_back("<br>");
        }
    }

    // Closes the tags opened in the first block, so further sections have to be added before this
    // line.
    out.emplace_back("</body>");
    out.emplace_back("</html>");
    return out;
}

// Returns a page that differs between missions only in its heading. The title is inserted without
// escaping, so markup in it takes effect. The picture is named without a folder, and the reference
// is written whether or not coop.paa exists.
Lines overviewHtmlLines(const MissionInputs& in)
{
    return {
        "<html>",
        "",
        "<head>",
        R"(<meta http-equiv="Content-Type")",
        R"(content="text/html; charset=windows-1250">)",
        R"(<meta name="GENERATOR" content="">)",
        "",
        "<title>Overview</title>",
        "</head>",
        "",
        R"(<body bgcolor="#FFFFFF">)",
        "",
        "<br>",
        R"(<h2 align="center"><a name="Main">)" + in.title + "</a></h2>",
        R"(<p align="center"><img src="coop.paa" width="170" height="64"></p>)",
        "<BR>",
        "<p>",
        "<br>",
        "</p>",
        "",
        "</body>",
        "</html>",
    };
}

} // namespace missiongen
