#include "install/update_note.h"

#include <gtest/gtest.h>

static const std::string Heading =
    "Gravelorn Ashvane Setup was updating this working copy; its next run finishes the update.\n";

TEST(UpdateNote, SurvivesItsOwnFormatAndNothingCutOff) {
    const std::string a(40, 'a'), b(40, 'b');
    const UpdateNote notes[] = {{"pull", a, b, "main"},
                                {"checkout", a, b, ""},
                                {"switch", a, b, "feature/x-1.2"},
                                {"fetch", "", "", ""}};
    for (const UpdateNote& note : notes) {
        std::string text = FormatUpdateNote(note);
        EXPECT_EQ(ParseUpdateNote(text), note) << text;
        // A kill while the note was written leaves a note that names nothing.
        for (size_t cut = 0; cut < text.size(); ++cut)
            EXPECT_EQ(ParseUpdateNote(text.substr(0, cut)), std::nullopt) << text.substr(0, cut);
    }
}

// A note is data: any value that Git could read as an option, a revision expression or more than
// one word, or a note that isn't in the setup's own form, is no note at all.
TEST(UpdateNote, AnythingButTheSetupsOwnFormIsNoNote) {
    const std::string a(40, 'a'), b(40, 'b');
    const std::string hostile[] = {
        "kind switch\nfrom " + a + "\nto " + b + "\nbranch --orphan=pwned\n",
        "kind switch\nfrom " + a + "\nto " + b + "\nbranch -b\n",
        "kind pull\nfrom " + a + "\nto " + b + "\nbranch main --force\n",
        "kind pull\nfrom " + a + "\nto " + b + "\nbranch @{-1}\n",
        "kind pull\nfrom " + a + "\nto " + b + "\nbranch main..other\n",
        "kind pull\nfrom " + a + "\nto " + b + "\nbranch \"main\"\n",
        "kind pull\nfrom " + a + "\nto " + b + "\nbranch main\x01\n",
        "kind pull\nfrom --output=C:/x\nto " + b + "\nbranch main\n",
        "kind checkout\nfrom " + a + "\nto " + b.substr(1) + "B\n",
        "kind checkout\nfrom " + a + "\nto " + std::string(64, 'b') + "\n",
        "kind checkout\nfrom " + a + "\nto HEAD~1\n",
        "kind checkout\nfrom " + a + "\nto " + b + "\nbranch main\n",
        "kind switch\nfrom " + a + "\nto " + b + "\n",
        "kind pull\nkind checkout\nfrom " + a + "\nto " + b + "\nbranch main\n",
        "kind checkout\nfrom " + a + "\nto " + b + "\nexec rm\n",
        "kind checkout\nfrom " + a + "\nto " + b + "\nnote\n",
        "kind fetch\nbranch main\n",
        "kind rebase\nfrom " + a + "\nto " + b + "\n",
        "kind \nfrom " + a + "\nto " + b + "\n",
    };
    for (const std::string& body : hostile)
        EXPECT_EQ(ParseUpdateNote(Heading + body), std::nullopt) << body;
    EXPECT_EQ(ParseUpdateNote("kind checkout\nfrom " + a + "\nto " + b + "\n"), std::nullopt) << "no heading";
}
