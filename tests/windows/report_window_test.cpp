#include "ui/windows/report_window_controller.h"

#include "reports/report_model.h"
#include "reports/reports.h"
#include "reports/reports_fixture.h"
#include "support/window_shots.h"
#include "ui/common/busy_spinner.h"
#include "ui/common/palette_colours.h"
#include "ui/common/status_symbol.h"
#include "ui/windows/report_done_page.h"
#include "ui/windows/report_form_page.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace varnet {
namespace {

using State = ReportModel::State;

class ReportWindowTest : public test::ReportsFixture {
protected:
    ReportWindowTest() {
        reports.uploadTimeout = std::chrono::milliseconds(3000);
        reports.onPresent = [this](ReportModel& model) { window.show(model); };
    }

    // A crash of an earlier run, in the crash store.
    void storeCrash() {
        Diary previous(folder());
        previous.note(QStringLiteral("Started"));
        previous.note(QStringLiteral("Opened the panel"));
        previous.waitForWrites();
        reports.diary().startRun();
        reports.crashes().save(
            {{R"({"signal":"SIGSEGV"})", QDateTime::currentDateTimeUtc().addSecs(-60)}});
    }

    void openWindow() {
        reports.showWindow();
        ASSERT_NE(window.window(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.window(), 10000));
    }

    void sendAndWait() {
        window.form()->sendButton()->click();
        ASSERT_TRUE(waitUntil([&] { return reports.model()->state() != State::sending; }, 15'000));
    }

    // Types the file's name into the chooser, as the user would, and opens it.
    static void choose(QFileDialog& chooser, const QString& path) {
        auto* name = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QFileInfo(path).fileName());
        static_cast<QDialog&>(chooser).accept();
    }

    ReportFormPage& form() { return *window.form(); }
    ReportDonePage& done() { return *window.done(); }

    Reports reports{config(), folder(), nullptr};
    ReportWindowController window{reports};
};

TEST_F(ReportWindowTest, ACrashOpensTheFormWithTheCrashAttached) {
    storeCrash();
    openWindow();
    QWidget& shown = *window.window();
    EXPECT_EQ(shown.windowTitle(), QStringLiteral("Report a Problem"));
    EXPECT_EQ(shown.size(), QSize(520, 420));
    EXPECT_FALSE(window.showsDoneScreen());
    const QString message = form().messageEdit()->toPlainText();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Varnet quit unexpectedly on ")));
    EXPECT_TRUE(message.endsWith(QStringLiteral(", after: opened the panel.")));
    EXPECT_EQ(form().messageEdit()->placeholderText(),
              QStringLiteral("What went wrong, or what did you expect?"));
    EXPECT_EQ(form().emailEdit()->placeholderText(),
              QStringLiteral("Your email, for a reply (optional)"));
    ASSERT_TRUE(form().crashLabel()->isVisible());
    EXPECT_TRUE(
        form().crashLabel()->text().startsWith(QStringLiteral("Crash report from the crash on ")));
    EXPECT_TRUE(form().detailsSwitch()->isChecked());
    EXPECT_FALSE(form().previewBox()->isVisible());
    EXPECT_FALSE(form().failureLabel()->isVisible());
    EXPECT_FALSE(form().copyButton()->isVisible()) << "a build that sends offers no copy";
    EXPECT_TRUE(form().noteLabel()->isVisible());
    EXPECT_TRUE(form().sendButton()->isEnabled());
    test::saveShot(shown, QStringLiteral("report-form-crash"));

    form().showDetailsButton()->click();
    ASSERT_TRUE(form().previewBox()->isVisible());
    EXPECT_EQ(form().previewBox()->toPlainText(), reports.model()->preview());
    EXPECT_TRUE(form().previewBox()->toPlainText().contains(
        QStringLiteral("Crash report: crash.json, 1 KB")));
    form().detailsSwitch()->click();
    EXPECT_FALSE(reports.model()->includeDetails());
    EXPECT_TRUE(
        form().previewBox()->toPlainText().endsWith(QStringLiteral("No technical details.")));
    test::saveShot(shown, QStringLiteral("report-form-details"));

    // Removing the crash deletes it: the next opening offers none.
    form().removeCrashButton()->click();
    EXPECT_FALSE(form().crashLabel()->isVisible());
    EXPECT_TRUE(reports.crashes().all().empty());
    openWindow();
    EXPECT_FALSE(form().crashLabel()->isVisible());
    EXPECT_TRUE(form().messageEdit()->toPlainText().isEmpty()) << "a fresh model each opening";
}

TEST_F(ReportWindowTest, SendingThenTheReferenceWithCopy) {
    endpoint.answer = R"({"ref":"VR-42"})";
    openWindow();
    QTest::keyClicks(form().messageEdit(), QStringLiteral("The panel did not open"));
    QTest::keyClicks(form().emailEdit(), QStringLiteral("me@example.org"));
    EXPECT_EQ(reports.model()->message(), QStringLiteral("The panel did not open"));
    EXPECT_EQ(reports.model()->email(), QStringLiteral("me@example.org"));

    form().sendButton()->click();
    EXPECT_EQ(reports.model()->state(), State::sending);
    EXPECT_FALSE(form().sendButton()->isEnabled());
    EXPECT_TRUE(form().spinner()->isVisible());
    test::saveShot(*window.window(), QStringLiteral("report-sending"));
    ASSERT_TRUE(waitUntil([&] { return reports.model()->state() != State::sending; }, 15'000));

    ASSERT_TRUE(window.showsDoneScreen());
    EXPECT_TRUE(endpoint.requests.back().body.contains("The panel did not open"));
    EXPECT_EQ(done().titleText(), QStringLiteral("Sent to Hollin"));
    EXPECT_EQ(done().bodyText(), QStringLiteral("Thanks for telling us. Every report is read; if "
                                                "you left your email, you'll hear back there."));
    ASSERT_TRUE(done().referenceLabel()->isVisible());
    EXPECT_EQ(done().referenceLabel()->text(), QStringLiteral("VR-42"));
    EXPECT_EQ(done().symbol()->kind(), StatusSymbol::Kind::check);
    EXPECT_EQ(done().symbol()->colour(), paletteColours::success(done().palette()));
    test::saveShot(*window.window(), QStringLiteral("report-sent"));

    done().copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("VR-42"));
    EXPECT_EQ(done().copyButton()->text(), QStringLiteral("Copied"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return done().copyButton()->text() == QStringLiteral("Copy reference"); }, 5000));

    QTest::keyClick(window.window()->windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(window.window()->isVisible());
}

TEST_F(ReportWindowTest, AFailureShowsInRedAndTheFormSendsAgain) {
    endpoint.status = 500;
    endpoint.answer = "out of order";
    openWindow();
    sendAndWait();
    EXPECT_EQ(reports.model()->state(), State::failed);
    EXPECT_FALSE(window.showsDoneScreen());
    ASSERT_TRUE(form().failureLabel()->isVisible());
    EXPECT_EQ(form().failureLabel()->text(),
              QStringLiteral("The report wasn't accepted (500): out of order"));
    EXPECT_EQ(form().failureLabel()->palette().color(QPalette::WindowText),
              paletteColours::failure(form().palette()));
    EXPECT_TRUE(form().sendButton()->isEnabled());
    test::saveShot(*window.window(), QStringLiteral("report-failed"));

    // Accepted without a reference: thanks on orange, no reference block.
    endpoint.status = 409;
    endpoint.answer.clear();
    sendAndWait();
    ASSERT_TRUE(window.showsDoneScreen());
    EXPECT_FALSE(done().showsReference());
    EXPECT_FALSE(done().referenceLabel()->isVisible());
    EXPECT_EQ(done().symbol()->colour(), paletteColours::caution(done().palette()));
}

TEST_F(ReportWindowTest, OfflineTheReportWaits) {
    Reports offline(unreachableConfig(), folder(), nullptr);
    ReportWindowController offlineWindow(offline);
    offline.onPresent = [&](ReportModel& model) { offlineWindow.show(model); };
    offline.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(offlineWindow.window(), 10000));
    offlineWindow.form()->sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return offline.model()->state() != State::sending; }, 15'000));
    EXPECT_EQ(offline.model()->state(), State::waiting);
    ASSERT_TRUE(offlineWindow.showsDoneScreen());
    ReportDonePage& waiting = *offlineWindow.done();
    EXPECT_EQ(waiting.titleText(), QStringLiteral("Saved, it'll be sent when you're online"));
    EXPECT_EQ(waiting.bodyText(), QStringLiteral("You're offline. Varnet sends the report the "
                                                 "next time it opens with a connection."));
    EXPECT_FALSE(waiting.referenceLabel()->isVisible());
    EXPECT_EQ(waiting.symbol()->kind(), StatusSymbol::Kind::clock);
    EXPECT_EQ(outboxNames().size(), 1);
    test::saveShot(*offlineWindow.window(), QStringLiteral("report-waiting"));
}

TEST_F(ReportWindowTest, AttachingACrashDocumentFromTheCrashFolder) {
    const QString crashes = reports.crashes().folder();
    const QString small = QDir(crashes).filePath(QStringLiteral("0123456789abcdef.json"));
    const QString large = QDir(crashes).filePath(QStringLiteral("fedcba9876543210.json"));
    test::TempHome::writeFile(small, R"({"signal":"SIGABRT"})");
    test::TempHome::writeFile(large, QByteArray(ReportModel::kMaxCrashBytes + 1, 'x'));
    // The small one is the newest crash the store knows of.
    QFile older(large);
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    older.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                      QFileDevice::FileModificationTime);
    openWindow();
    form().attachButton()->click();
    QFileDialog* chooser = window.chooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser, 10000));
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Choose a Crash Report"));
    EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir(crashes).canonicalPath());
    EXPECT_EQ(chooser->nameFilters(), QStringList{QStringLiteral("Crash reports (*.json)")});

    test::saveShot(*chooser, QStringLiteral("report-chooser"));
    choose(*chooser, small);
    ASSERT_TRUE(form().crashLabel()->isVisible());
    EXPECT_EQ(form().crashLabel()->text(), QStringLiteral("Crash report 0123456789abcdef.json"));
    sendAndWait();
    EXPECT_TRUE(endpoint.requests.back().body.contains(
        "name=\"crash\"; filename=\"0123456789abcdef.json\""));

    // The picked document stays in the crash folder, so the next report offers it as a stored
    // crash; too large a pick leaves that attachment as it was.
    openWindow();
    EXPECT_TRUE(form().crashLabel()->text().startsWith("Crash report from the crash on "));
    form().attachButton()->click();
    ASSERT_NE(window.chooser(), nullptr);
    choose(*window.chooser(), large);
    EXPECT_EQ(reports.model()->state(), State::failed);
    ASSERT_TRUE(form().failureLabel()->isVisible());
    EXPECT_EQ(form().failureLabel()->text(),
              QStringLiteral("That crash report is too large to send (over 512 KB)."));
    EXPECT_TRUE(form().crashLabel()->text().startsWith("Crash report from the crash on "));
}

TEST_F(ReportWindowTest, WithoutAnEndpointTheFormSaysSoAndCopiesTheReport) {
    // An endpoint-less build: the three keys or any one of them missing.
    Config incomplete = config();
    incomplete.url.reset();
    Reports unconfigured(incomplete, folder(), nullptr);
    ReportWindowController shown(unconfigured);
    unconfigured.onPresent = [&](ReportModel& model) { shown.show(model); };
    unconfigured.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown.window(), 10000));
    ReportFormPage& page = *shown.form();

    // Said as the window opens, before anything is written.
    ASSERT_TRUE(page.failureLabel()->isVisible());
    EXPECT_EQ(page.failureLabel()->text(), QStringLiteral("Reporting isn't set up in this build."));
    EXPECT_FALSE(page.sendButton()->isEnabled());
    ASSERT_TRUE(page.copyButton()->isVisible());
    EXPECT_EQ(page.copyButton()->text(), QStringLiteral("Copy Report"));
    EXPECT_FALSE(page.noteLabel()->isVisible()) << "it goes nowhere";

    // Return sends nothing and keeps what was written.
    QTest::keyClicks(page.messageEdit(), QStringLiteral("The panel opened on the wrong screen"));
    QTest::keyClick(shown.window(), Qt::Key_Return);
    EXPECT_EQ(unconfigured.model()->state(), State::editing);
    EXPECT_TRUE(endpoint.requests.isEmpty());
    EXPECT_TRUE(page.messageEdit()->toPlainText().startsWith(QStringLiteral("The panel opened")));

    // Copy Report: the message, then exactly what "Show what's sent" shows.
    page.showDetailsButton()->click();
    ASSERT_TRUE(page.previewBox()->isVisible());
    test::saveShot(*shown.window(), QStringLiteral("report-form-no-endpoint"));
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    page.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), unconfigured.model()->message() +
                                                        QStringLiteral("\n\n") +
                                                        page.previewBox()->toPlainText());
    EXPECT_EQ(page.copyButton()->text(), QStringLiteral("Copied"));
    EXPECT_TRUE(waitUntil([&] { return page.copyButton()->text() == "Copy Report"; }, 5000));

    // With nothing written, the copy is the preview alone.
    page.messageEdit()->clear();
    page.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), unconfigured.model()->preview());
    EXPECT_TRUE(endpoint.requests.isEmpty());
}

TEST_F(ReportWindowTest, EscapeClosesTheFormAndTheWindowIsReused) {
    openWindow();
    QWidget* const first = window.window();
    QTest::keyClick(form().messageEdit(), Qt::Key_Escape);
    EXPECT_FALSE(first->isVisible());
    openWindow();
    EXPECT_EQ(window.window(), first);
    form().cancelButton()->click();
    EXPECT_FALSE(first->isVisible());
}

} // namespace
} // namespace varnet
