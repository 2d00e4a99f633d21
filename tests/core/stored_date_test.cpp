#include "core/history_item.h"
#include "core/stored_date.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace varnet;

TEST(StoredDate, EncodesUtcWithMillisecondsAndRoundTrips) {
    const QDateTime date(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC);
    EXPECT_EQ(storedDate::encode(date), "2026-03-04 05:06:07.089");
    EXPECT_EQ(storedDate::decode("2026-03-04 05:06:07.089"), date);

    // A date in another zone is stored as its UTC instant.
    const QDateTime local(QDate(2026, 1, 1), QTime(1, 0), Qt::OffsetFromUTC, 3600);
    EXPECT_EQ(storedDate::encode(local), "2026-01-01 00:00:00.000");
    EXPECT_EQ(storedDate::decode(storedDate::encode(local)), local);

    for (const char* bad : {"", "yesterday", "2026-13-01 00:00:00.000", "2026-03-04T05:06:07"})
        EXPECT_FALSE(storedDate::decode(QString::fromLatin1(bad))) << bad;
}

TEST(StoredDate, TextOrderFollowsTimeOrderToTheMillisecond) {
    const QDateTime base(QDate(2026, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    const std::vector<QDateTime> dates = {base.addYears(-30), base.addMSecs(-1), base,
                                          base.addMSecs(1), base.addSecs(3600)};
    for (size_t i = 1; i < dates.size(); ++i)
        EXPECT_LT(storedDate::encode(dates[i - 1]), storedDate::encode(dates[i]));
}

TEST(StoredDate, LaterOfNowAndNewestStampMovesPastAFutureStamp) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A stamp in the future (the clock stepped back): one millisecond after it.
    const QString future = storedDate::encode(now.addSecs(60));
    EXPECT_EQ(storedDate::laterOfNowAnd(future), now.addSecs(60).addMSecs(1));
    // A stamp in the past or none: now.
    EXPECT_GE(storedDate::laterOfNowAnd(storedDate::encode(now.addSecs(-60))), now);
    EXPECT_GE(storedDate::laterOfNowAnd(std::nullopt), now);
}

TEST(HistoryRecords, FreshItemHasNoIdAndEqualityCoversEveryField) {
    HistoryItem a;
    EXPECT_FALSE(a.id.has_value());
    a.contentHash = "h";
    a.createdAt = QDateTime::currentDateTimeUtc();
    HistoryItem b = a;
    EXPECT_EQ(a, b);
    b.pinnedAt = a.createdAt;
    EXPECT_NE(a, b);
    b = a;
    b.ocrState = OCRState::pending;
    EXPECT_NE(a, b);
    EXPECT_FALSE(ocrStateFromRawValue(3));
    EXPECT_EQ(ocrStateFromRawValue(1), OCRState::done);
}
