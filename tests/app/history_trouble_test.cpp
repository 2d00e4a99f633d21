/*
 * Drives HistoryTrouble through its started and ingest callbacks and records every notice it
 * raises, by replacing its show function with one that appends the text and details joined by " |
 * " to a list. The tests check which outcomes raise a notice at all, and that the wording carries
 * the file path, item count or database error handed in.
 */
#include "app/history_trouble.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace varnet {
namespace {

class HistoryTroubleTest : public ::testing::Test {
protected:
    HistoryTroubleTest() {
        // Joining the two parts lets one string carry both: startsWith checks the text and
        // contains can reach into the details.
        trouble.show = [this](const QString& text, const QString& details) {
            shown.append(text + QStringLiteral(" | ") + details);
        };
    }
    HistoryTrouble trouble;
    QStringList shown;
};

TEST_F(HistoryTroubleTest, StartTellsOfADamagedOrUnwritableHistoryOnly) {
    using State = historySalvage::Outcome::State;
    trouble.started({State::healthy, {}, 0, {}});
    EXPECT_TRUE(shown.isEmpty());

    // A recovered history with 37 items: the notice must name both the count and the path it was
    // given.
    trouble.started({State::recovered, "/data/history.sqlite.damaged-1", 37, "malformed"});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Your clipboard history was damaged"))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("37 items")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("/data/history.sqlite.damaged-1")) << shown[0].toStdString();

    // With zero items recovered the wording changes instead of reporting "0 items".
    trouble.started({State::recovered, "/data/h.damaged-2", 0, "malformed"});
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains("read nothing from it")) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].contains("/data/h.damaged-2"));

    trouble.started({State::unwritable, {}, 0, "attempt to write a readonly database"});
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[2].startsWith("Varnet cannot save your clipboard history"));
    EXPECT_TRUE(shown[2].contains("attempt to write a readonly database"));
}

TEST_F(HistoryTroubleTest, CopiesThatKeepFailingAreToldOncePerRun) {
    // Single failures in between successes are left to the log.
    for (int i = 0; i < 5; ++i) {
        // Each success ends the run of failures, so runs of two stay below kFailuresBeforeNotice
        // and nothing is shown.
        trouble.ingestFailed("disk I/O error");
        trouble.ingestFailed("disk I/O error");
        trouble.ingestSucceeded();
    }
    EXPECT_TRUE(shown.isEmpty());

    for (int i = 0; i < HistoryTrouble::kFailuresBeforeNotice; ++i)
        trouble.ingestFailed("database or disk is full");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Varnet cannot save new copies"));
    EXPECT_TRUE(shown[0].contains("database or disk is full"));

    // After the first notice, more failures give no second one, even once a success has ended the
    // earlier run.
    for (int i = 0; i < 20; ++i)
        trouble.ingestFailed("database or disk is full");
    trouble.ingestSucceeded();
    for (int i = 0; i < 20; ++i)
        trouble.ingestFailed("database or disk is full");
    EXPECT_EQ(shown.size(), 1);
}

} // namespace
} // namespace varnet
