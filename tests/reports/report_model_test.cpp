/*
 * Tests ReportModel, the state behind the report window, against a Reports built on the fixture's
 * data folder and loopback endpoint. Each test seeds a stored crash or diary entries, builds a
 * model, and checks what it offers: the prefilled message, the details JSON, the preview and
 * report text, and what send leads to. After a send, the tests check the model's state and
 * reference, the multipart body the endpoint recorded, and whether the stored crash is retired.
 * Sending finishes asynchronously, so sendAndWait runs the event loop until the state leaves
 * sending.
 */
#include "reports/report_model.h"
#include "reports/reports.h"
#include "reports_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

namespace varnet {
namespace {

using test::ReportsFixture;
using test::TempHome;
using State = ReportModel::State;

class ReportModelTest : public ReportsFixture {
protected:
    // A fixed settings summary gives details and preview a known maxItems entry; the 2 s upload
    // timeout keeps offline cases short.
    ReportModelTest() {
        reports.uploadTimeout = std::chrono::milliseconds(2000);
        reports.settingsSummary = [] {
            return Reports::Summary{{QStringLiteral("maxItems"), QStringLiteral("500")}};
        };
    }

    // A stored crash of the given size from an earlier run whose last step is given.
    CrashStore::Crash storeCrash(qsizetype bytes = 40, const QString& lastStep = {}) {
        // A second Diary on the same folder writes two steps that count as the earlier run once
        // startRun begins the current one; later tests expect the crash to carry exactly these
        // steps.
        if (!lastStep.isEmpty()) {
            Diary previous(folder());
            previous.note(QStringLiteral("Started"));
            previous.note(lastStep);
        }
        reports.diary().startRun();
        // Builds a JSON document of exactly the given size: the 27-byte prefix plus padding is cut
        // to bytes-2, and the closing quote and brace add two. For 40, 67 bytes are cut to 38,
        // then made 40. Sizes under 29 would cut into the prefix.
        QByteArray json = R"({"signal":"SIGSEGV","pad":")" + QByteArray(bytes, 'p');
        json.truncate(bytes - 2);
        json += "\"}";
        // Dated two minutes back, which the tests expect the crash name to render as "on Today at
        // …".
        reports.crashes().save({{json, QDateTime::currentDateTimeUtc().addSecs(-120)}});
        // Each test stores a single crash, so the front is the one just saved.
        return reports.crashes().all().front();
    }

    // Sends and waits for the outcome.
    void sendAndWait(ReportModel& model) {
        model.send();
        ASSERT_TRUE(waitUntil([&] { return model.state() != State::sending; }, 10'000));
    }

    // Reads a plain field from the last request: the text after the part header's blank line, up
    // to the next CRLF and boundary dashes. File parts carry a filename before the CRLF, so they
    // never match the marker, and a missing part reads as "<absent>".
    QString field(const char* name) const {
        const QByteArray body = endpoint.requests.back().body;
        const QByteArray marker = "name=\"" + QByteArray(name) + "\"\r\n\r\n";
        const qsizetype start = body.indexOf(marker);
        if (start < 0)
            return QStringLiteral("<absent>");
        const qsizetype from = start + marker.size();
        return QString::fromUtf8(body.mid(from, body.indexOf("\r\n--", from) - from));
    }

    // Base-class members are built first, so config() already points at the running endpoint here.
    Reports reports{config(), folder(), nullptr};
};

TEST_F(ReportModelTest, AStoredCrashIsAttachedAndPrefillsTheMessage) {
    storeCrash(40, QStringLiteral("Pasted an image into the terminal"));
    ReportModel model(reports);
    ASSERT_TRUE(model.hasCrash());
    EXPECT_TRUE(model.crashIsStored());
    EXPECT_EQ(model.crash()->filename, QStringLiteral("crash.json"));
    EXPECT_TRUE(model.crashName().startsWith(QStringLiteral("on Today at ")));
    // The last step is added with its first letter lowered and a closing period.
    EXPECT_EQ(model.message(), QStringLiteral("Varnet quit unexpectedly ") + model.crashName() +
                                   QStringLiteral(", after: pasted an image into the terminal."));
    EXPECT_EQ(model.state(), State::editing);
    EXPECT_TRUE(model.includeDetails());
    EXPECT_FALSE(model.showDetails());
}

TEST_F(ReportModelTest, PrefillsTheLastErrorOfTheLastDayOtherwise) {
    reports.diary().startRun();
    EXPECT_EQ(ReportModel(reports).message(), QString());
    // An error logged with the last argument true becomes the prefill.
    reports.diary().log(Diary::Level::error, QStringLiteral("Could not paste"), true);
    EXPECT_EQ(ReportModel(reports).message(), QStringLiteral("Could not paste"));
    // A stored error dated 25 hours back, older than a day, must not be prefilled after a new run
    // starts.
    TempHome::writeFile(
        QDir(folder()).filePath(QStringLiteral("last-error.json")),
        R"({"text":"Old trouble","at":")" +
            QDateTime::currentDateTimeUtc().addSecs(-25 * 3600).toString(Qt::ISODate).toUtf8() +
            "\"}");
    reports.diary().startRun();
    EXPECT_EQ(ReportModel(reports).message(), QString());
}

TEST_F(ReportModelTest, OversizedStoredCrashesAreNotAttached) {
    // One byte over the limit is enough for the stored crash not to be offered.
    storeCrash(ReportModel::kMaxCrashBytes + 1);
    EXPECT_FALSE(ReportModel(reports).hasCrash());
}

TEST_F(ReportModelTest, DetailsCarryStepsLastErrorAndSettings) {
    storeCrash(40, QStringLiteral("Before the crash"));
    reports.diary().note(QStringLiteral("This run"));
    reports.diary().log(Diary::Level::error, QStringLiteral("Shown"), true);
    ReportModel model(reports);

    const QJsonObject details = model.details();
    EXPECT_EQ(
        details.value(QStringLiteral("steps")).toArray(),
        QJsonArray::fromStringList({QStringLiteral("Started"), QStringLiteral("Before the crash")}))
        << "a stored crash goes with the steps of the run that crashed";
    EXPECT_EQ(details[QStringLiteral("lastError")][QStringLiteral("text")].toString(),
              QStringLiteral("Shown"));
    EXPECT_TRUE(
        QDateTime::fromString(details[QStringLiteral("lastError")][QStringLiteral("at")].toString(),
                              Qt::ISODate)
            .isValid());
    EXPECT_EQ(details[QStringLiteral("settings")][QStringLiteral("maxItems")].toString(),
              QStringLiteral("500"));

    // Without the crash, the steps are those of the current run only.
    model.dismissCrash();
    EXPECT_EQ(model.details().value(QStringLiteral("steps")).toArray(),
              QJsonArray::fromStringList({QStringLiteral("This run")}));
    // An empty summary drops the settings key altogether rather than leaving an empty object.
    reports.settingsSummary = [] { return Reports::Summary(); };
    EXPECT_FALSE(model.details().contains(QStringLiteral("settings")));
}

TEST_F(ReportModelTest, PreviewShowsWhatIsSent) {
    reports.diary().startRun();
    // Thirty warnings, flushed by waitForWrites so the log file holds them before the preview
    // reads it.
    for (int i = 1; i <= 30; ++i)
        reports.diary().log(Diary::Level::warning, QStringLiteral("line %1").arg(i), false);
    reports.diary().waitForWrites();
    ReportModel model(reports);
    // Version 2.3.4 and build 77 come from the fixture's info.ini.
    const QString header = QStringLiteral("Varnet 2.3.4 (77)\n") + Config::osVersion() +
                           QStringLiteral(" · ") + Config::model();

    QString preview = model.preview();
    EXPECT_TRUE(preview.startsWith(header + QStringLiteral("\n\n{\n")));
    EXPECT_TRUE(preview.contains(QStringLiteral("\"maxItems\": \"500\"")));
    const qsizetype logStart = preview.indexOf(QStringLiteral("\n\nerrors.log (30 lines):\n"));
    ASSERT_GE(logStart, 0);
    const QStringList shown = preview.mid(logStart).split(u'\n').mid(3);
    ASSERT_EQ(shown.size(), 20);
    EXPECT_TRUE(shown.front().endsWith(QStringLiteral("warning line 11")));
    EXPECT_TRUE(shown.back().endsWith(QStringLiteral("warning line 30")));

    struct Case {
        qsizetype bytes;
        const char* shown;
    };
    // The expected sizes are whole kilobytes plus one: 1 and 1023 bytes give 1 KB, 1024 gives 2
    // KB, 2048 gives 3 KB.
    for (const Case c :
         {Case{1, "Crash report: picked.json, 1 KB"}, Case{2048, "Crash report: picked.json, 3 KB"},
          Case{1023, "picked.json, 1 KB"}, Case{1024, "picked.json, 2 KB"}}) {
        const QString path = QDir(home.path()).filePath(QStringLiteral("picked.json"));
        TempHome::writeFile(path, QByteArray(c.bytes, 'c'));
        model.attachCrashFile(path);
        // The second test contains the first, so each case only requires the text to appear
        // somewhere.
        EXPECT_TRUE(model.preview().contains(QStringLiteral("\n\n") + QString::fromUtf8(c.shown)) ||
                    model.preview().contains(QString::fromUtf8(c.shown)))
            << c.bytes;
    }

    // Without details, only the header and a fixed line remain.
    model.setIncludeDetails(false);
    EXPECT_EQ(model.preview(), header + QStringLiteral("\n\nNo technical details."));
}

TEST_F(ReportModelTest, PickedCrashFilesUpTo512KB) {
    reports.diary().startRun();
    ReportModel model(reports);
    const QString exact = QDir(home.path()).filePath(QStringLiteral("exact.json"));
    const QString over = QDir(home.path()).filePath(QStringLiteral("over.json"));
    TempHome::writeFile(exact, QByteArray(ReportModel::kMaxCrashBytes, 'x'));
    TempHome::writeFile(over, QByteArray(ReportModel::kMaxCrashBytes + 1, 'x'));

    // A missing file changes nothing and is not treated as a failure.
    model.attachCrashFile(QDir(home.path()).filePath(QStringLiteral("missing.json")));
    EXPECT_FALSE(model.hasCrash());
    EXPECT_EQ(model.state(), State::editing);

    model.attachCrashFile(exact);
    ASSERT_TRUE(model.hasCrash());
    EXPECT_EQ(model.crashName(), QStringLiteral("exact.json"));
    // A picked crash document goes out under its own name.
    EXPECT_EQ(model.crash()->filename, QStringLiteral("exact.json"));
    EXPECT_FALSE(model.crashIsStored());

    // Too large a file moves the model to failed, but keeps the attachment it had.
    model.attachCrashFile(over);
    EXPECT_EQ(model.state(), State::failed);
    EXPECT_EQ(model.failureMessage(),
              QStringLiteral("That crash report is too large to send (over 512 KB)."));
    EXPECT_EQ(model.crashName(), QStringLiteral("exact.json")) << "the earlier attachment stays";
}

TEST_F(ReportModelTest, DismissingAStoredCrashDeletesIt) {
    storeCrash();
    ReportModel model(reports);
    // Dismissing must signal crashChanged exactly once.
    QSignalSpy crashChanged(&model, &ReportModel::crashChanged);
    model.dismissCrash();
    EXPECT_FALSE(model.hasCrash());
    EXPECT_EQ(crashChanged.size(), 1);
    EXPECT_TRUE(reports.crashes().all().empty());
    // A new model finds nothing, because dismissing deleted the stored crash.
    EXPECT_FALSE(ReportModel(reports).hasCrash());
}

TEST_F(ReportModelTest, SendingWithACrashRetiresItAndShowsTheReference) {
    storeCrash(40, QStringLiteral("Step"));
    reports.diary().log(Diary::Level::error, QStringLiteral("Shown"), true);
    reports.diary().waitForWrites();
    endpoint.answer = R"({"ref":"VR-7"})";
    ReportModel model(reports);
    // The message is expected to go out trimmed, and a whitespace-only email not at all.
    model.setMessage(QStringLiteral("  It crashed\n"));
    model.setEmail(QStringLiteral(" \n\t "));
    QSignalSpy stateChanged(&model, &ReportModel::stateChanged);

    model.send();
    EXPECT_EQ(model.state(), State::sending);
    // The second press sends nothing: one request, and two state changes (to sending, then to
    // sent).
    model.send(); // a second press while sending does nothing
    ASSERT_TRUE(waitUntil([&] { return model.state() != State::sending; }, 10'000));
    EXPECT_EQ(model.state(), State::sent);
    EXPECT_EQ(model.reference(), QStringLiteral("VR-7"));
    EXPECT_EQ(stateChanged.size(), 2);
    EXPECT_EQ(endpoint.requests.size(), 1);
    EXPECT_TRUE(reports.crashes().all().empty());

    EXPECT_EQ(field("message"), QStringLiteral("It crashed"));
    EXPECT_EQ(field("email"), QStringLiteral("<absent>"));
    EXPECT_EQ(field("kind"), QStringLiteral("crash"));
    EXPECT_EQ(field("version"), QStringLiteral("2.3.4"));
    EXPECT_EQ(field("build"), QStringLiteral("77"));
    EXPECT_EQ(field("os"), Config::osVersion());
    EXPECT_EQ(field("model"), Config::model());
    // The details part carries the same JSON the model shows.
    EXPECT_EQ(QJsonDocument::fromJson(field("details").toUtf8()).object(), model.details());
    const QByteArray body = endpoint.requests.back().body;
    // The crash and the error log go as file parts with fixed names.
    EXPECT_TRUE(body.contains("name=\"crash\"; filename=\"crash.json\""));
    EXPECT_TRUE(body.contains("name=\"errors\"; filename=\"errors.log\""));
}

TEST_F(ReportModelTest, ACrashThatWentOutIsRetiredEvenWhenTheWindowWasReopenedMeanwhile) {
    storeCrash();
    endpoint.answer = R"({"ref":"VR-8"})";
    // The second showWindow replaces the model while its request is in flight; the crash must
    // still be deleted when the answer arrives.
    reports.showWindow();
    ASSERT_TRUE(reports.model()->hasCrash());
    reports.model()->send();
    // The model that sent is replaced before the answer arrives.
    reports.showWindow();
    EXPECT_TRUE(waitUntil([&] { return reports.crashes().all().empty(); }, 10'000))
        << "a crash that was sent is not offered again";
    EXPECT_EQ(endpoint.requests.size(), 1);
}

TEST_F(ReportModelTest, WithoutDetailsNothingTechnicalGoesAndTheCrashStays) {
    storeCrash();
    reports.diary().log(Diary::Level::error, QStringLiteral("Shown"), true);
    reports.diary().waitForWrites();
    // A 409 counts as sent with no reference. With details off, there is no details field, no file
    // part, and the crash stays stored.
    endpoint.status = 409;
    ReportModel model(reports);
    model.setIncludeDetails(false);
    sendAndWait(model);
    EXPECT_EQ(model.state(), State::sent);
    EXPECT_EQ(model.reference(), QString());
    EXPECT_EQ(field("kind"), QStringLiteral("crash"));
    EXPECT_EQ(field("details"), QStringLiteral("<absent>"));
    EXPECT_FALSE(endpoint.requests.back().body.contains("filename="));
    EXPECT_EQ(reports.crashes().all().size(), 1u);
}

TEST_F(ReportModelTest, ARefusalLeavesTheFormToSendAgain) {
    storeCrash();
    // The refusal message carries the status and the answer's text; the crash stays, and the same
    // model can send again.
    endpoint.status = 500;
    endpoint.answer = "oops";
    ReportModel model(reports);
    sendAndWait(model);
    EXPECT_EQ(model.state(), State::failed);
    EXPECT_EQ(model.failureMessage(), QStringLiteral("The report wasn't accepted (500): oops"));
    EXPECT_EQ(reports.crashes().all().size(), 1u);

    endpoint.status = 201;
    endpoint.answer = R"({"ref":"second try"})";
    sendAndWait(model);
    EXPECT_EQ(model.state(), State::sent);
    EXPECT_EQ(model.reference(), QStringLiteral("second try"));
    EXPECT_EQ(field("kind"), QStringLiteral("crash"));
}

TEST_F(ReportModelTest, OfflineWaitsInTheOutbox) {
    storeCrash();
    const Config offline = unreachableConfig();
    // A second Reports on the same folder, with an unreachable URL; the test expects the waiting
    // state, one outbox file, and the crash gone from the store.
    Reports offlineReports(offline, folder(), nullptr);
    ReportModel model(offlineReports);
    sendAndWait(model);
    EXPECT_EQ(model.state(), State::waiting);
    EXPECT_EQ(outboxNames().size(), 1);
    EXPECT_TRUE(offlineReports.crashes().all().empty()) << "it travels with the waiting report";
}

TEST_F(ReportModelTest, AnOfflineReportThatCannotBeKeptFailsInsteadOfWaiting) {
    storeCrash();
    // A plain file where the outbox folder belongs, so the offline report cannot be kept and the
    // model must fail instead of waiting.
    TempHome::writeFile(QDir(folder()).filePath(QStringLiteral("outbox")), "a file, not a folder");
    const Config offline = unreachableConfig();
    Reports offlineReports(offline, folder(), nullptr);
    ReportModel model(offlineReports);
    sendAndWait(model);
    EXPECT_EQ(model.state(), State::failed);
    EXPECT_FALSE(model.failureMessage().isEmpty());
    EXPECT_EQ(offlineReports.crashes().all().size(), 1u) << "the crash stays for another try";
}

TEST_F(ReportModelTest, NotConfiguredFails) {
    Config incomplete = config();
    // Without a URL the model knows before any send that it cannot send, and it gives the same
    // reason the failure later shows.
    incomplete.url.reset();
    Reports unconfigured(incomplete, folder(), nullptr);
    ReportModel model(unconfigured);
    // Known before sending, for the window to say as it opens.
    EXPECT_FALSE(model.canSend());
    EXPECT_EQ(model.cannotSendReason(), QStringLiteral("Reporting isn't set up in this build."));
    sendAndWait(model);
    EXPECT_EQ(model.state(), State::failed);
    EXPECT_EQ(model.failureMessage(), QStringLiteral("Reporting isn't set up in this build."));
}

TEST_F(ReportModelTest, TheReportAsTextIsTheMessageThenWhatIsSent) {
    ReportModel model(reports);
    EXPECT_TRUE(model.canSend());
    EXPECT_TRUE(model.cannotSendReason().isEmpty());
    // Empty and whitespace-only messages add nothing before the preview. Otherwise the trimmed
    // message and a blank line come first: "  The panel froze.\nTwice.\n" gives "The panel
    // froze.\nTwice.\n\n".
    const struct {
        const char* message;
        const char* lead; // what comes before the preview
    } cases[] = {
        {"", ""},
        {" \n\t ", ""},
        {"  The panel froze.\nTwice.\n", "The panel froze.\nTwice.\n\n"},
    };
    for (const auto& c : cases) {
        model.setMessage(QString::fromUtf8(c.message));
        EXPECT_EQ(model.reportText(), QString::fromUtf8(c.lead) + model.preview()) << c.message;
    }
    model.setIncludeDetails(false);
    EXPECT_TRUE(model.reportText().endsWith(QStringLiteral("No technical details.")));
}

} // namespace
} // namespace varnet
