/*
 * Tests Sender, which posts an OutgoingReport as a signed multipart body and finishes a
 * QFuture<QString> with the server's reference or with a ReportFailure or TransportError. Plain
 * tests pin the multipart layout, the signature format and the JSON round trip. Fixture tests send
 * to HttpResponder in each of its modes and check the recorded request, the outcome, and what the
 * outbox keeps. outcomeOf turns a finished future into an Outcome by catching the two exception
 * types that result() rethrows.
 */
#include "reports/report_failure.h"
#include "reports/sender.h"
#include "reports/transport_error.h"
#include "reports_fixture.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

namespace varnet {
namespace {

using test::HttpResponder;
using test::ReportsFixture;

OutgoingReport sampleReport() {
    OutgoingReport report;
    report.fields = {{QStringLiteral("version"), QStringLiteral("2.3.4")},
                     {QStringLiteral("message"), QStringLiteral("Pasting froze ✂")}};
    report.files = {{QStringLiteral("errors"), QStringLiteral("errors.log"), "line\n"}};
    return report;
}

// What a finished send yielded: the reference, or the failure's text and kind.
struct Outcome {
    std::optional<QString> reference;
    std::optional<ReportFailure::Kind> failure;
    std::optional<QNetworkReply::NetworkError> transport;
    QString text;
};

// result() rethrows what the future failed with; for the two caught types only their own members
// are set, and any other exception propagates.
Outcome outcomeOf(QFuture<QString> future) {
    Outcome outcome;
    try {
        outcome.reference = future.result();
    } catch (const ReportFailure& failure) {
        outcome.failure = failure.kind();
        outcome.text = failure.description();
    } catch (const TransportError& error) {
        outcome.transport = error.code();
        outcome.text = QString::fromUtf8(error.what());
    }
    return outcome;
}

class SenderTest : public ReportsFixture {
protected:
    // Waits up to 10 s for the future before reading it.
    Outcome send(const OutgoingReport& report = sampleReport()) {
        const QFuture<QString> future = sender.send(report);
        EXPECT_TRUE(waitFor(future));
        return outcomeOf(future);
    }
    // Tests change config, timeout and deadline on this member before sending.
    Sender sender{config()};
};

// Parts come in name order, build before version, though they were listed the other way round;
// each ends with CRLF, and "--B--" closes the body.
TEST(MultipartTest, FieldsOnlyInNameOrderThenTheClosingLine) {
    OutgoingReport report;
    report.fields = {{QStringLiteral("version"), QStringLiteral("1.0")},
                     {QStringLiteral("build"), QStringLiteral("42")}};
    EXPECT_EQ(
        Sender::multipart(report, QStringLiteral("vostel-B")),
        QByteArray("--vostel-B\r\nContent-Disposition: form-data; name=\"build\"\r\n\r\n42\r\n"
                   "--vostel-B\r\nContent-Disposition: form-data; name=\"version\"\r\n\r\n"
                   "1.0\r\n--vostel-B--\r\n"));
}

// File parts follow the fields in list order, with filename and octet-stream type. The NUL byte
// passes through unchanged, and an empty file gives a blank line followed at once by the next
// boundary.
TEST(MultipartTest, FilesFollowFieldsInListOrderAsOctetStreams) {
    OutgoingReport report;
    report.fields = {{QStringLiteral("kind"), QStringLiteral("crash")}};
    report.files = {{QStringLiteral("crash"), QStringLiteral("crash.json"), QByteArray("{}\0x", 4)},
                    {QStringLiteral("errors"), QStringLiteral("errors.log"), ""}};
    const QByteArray expected =
        QByteArray("--b\r\nContent-Disposition: form-data; name=\"kind\"\r\n\r\ncrash\r\n"
                   "--b\r\nContent-Disposition: form-data; name=\"crash\"; "
                   "filename=\"crash.json\"\r\nContent-Type: application/octet-stream\r\n\r\n") +
        QByteArray("{}\0x", 4) +
        QByteArray("\r\n--b\r\nContent-Disposition: form-data; name=\"errors\"; "
                   "filename=\"errors.log\"\r\nContent-Type: application/octet-stream\r\n"
                   "\r\n\r\n--b--\r\n");
    EXPECT_EQ(Sender::multipart(report, QStringLiteral("b")), expected);
}

// The time is cut to whole seconds (…000999 ms gives 1700000000). The signed message is those
// seconds, a dot and the hex SHA-256 of the body, and the header is t=<seconds>,v1=<hex
// HMAC-SHA256>. The empty body is covered too.
TEST(SignatureTest, SignsTheTimeAndTheBodyHash) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'999, Qt::UTC);
    for (const QByteArray body : {QByteArray(), QByteArray("--b--\r\n")}) {
        const QByteArray message =
            "1700000000." + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
        const QByteArray mac =
            QMessageAuthenticationCode::hash(message, "secret", QCryptographicHash::Sha256).toHex();
        EXPECT_EQ(Sender::signature(body, QStringLiteral("secret"), now), "t=1700000000,v1=" + mac);
    }
}

TEST_F(SenderTest, PostsTheSignedBodyWithItsHeaders) {
    endpoint.answer = R"({"ref":"R-1234"})";
    const Outcome outcome = send();
    EXPECT_EQ(outcome.reference, QStringLiteral("R-1234"));
    ASSERT_EQ(endpoint.requests.size(), 1);
    const HttpResponder::Request& request = endpoint.requests.front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/reports");
    // The reportApp value from the fixture's info.ini.
    EXPECT_EQ(request.headers.value("x-report-app"), "varnet-test");

    // The boundary is "vostel-" followed by an uppercase, brace-less UUID.
    const auto boundary =
        QRegularExpression(
            QStringLiteral(
                "^multipart/form-data; boundary=(vostel-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-"
                "[0-9A-F]{4}-[0-9A-F]{12})$"))
            .match(QString::fromLatin1(request.headers.value("content-type")));
    ASSERT_TRUE(boundary.hasMatch()) << request.headers.value("content-type").constData();
    EXPECT_EQ(request.body, Sender::multipart(sampleReport(), boundary.captured(1)));

    // The receiver's check: a fresh time and a MAC over that time and the body's hash.
    const QByteArray header = request.headers.value("x-report-signature");
    const auto parts = QRegularExpression(QStringLiteral("^t=(\\d+),v1=([0-9a-f]{64})$"))
                           .match(QString::fromLatin1(header));
    ASSERT_TRUE(parts.hasMatch()) << header.constData();
    // The time must be within 5 s of now.
    EXPECT_LE(qAbs(parts.captured(1).toLongLong() - QDateTime::currentSecsSinceEpoch()), 5);
    const QByteArray message =
        parts.captured(1).toLatin1() + "." +
        QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex();
    // The key is reportKey from the fixture's info.ini.
    EXPECT_EQ(
        parts.captured(2).toLatin1(),
        QMessageAuthenticationCode::hash(message, "test-signing-key", QCryptographicHash::Sha256)
            .toHex());
}

TEST_F(SenderTest, InterpretsTheAnswer) {
    struct Case {
        int status;
        QByteArray answer;
        std::optional<QString> reference;
        QString failure;
    };
    // A 201 with a string ref gives that reference. A 201 with an unreadable or non-string ref
    // gives an empty reference, and so does a 409 whatever its body. Any other status, 200
    // included, is a refusal whose text holds the status and the answer, with the answer dropped
    // when it is not valid UTF-8.
    const Case cases[] = {
        {201, R"({"ref":"ABC"})", QStringLiteral("ABC"), {}},
        {201, "<html>not json</html>", QString(), {}},
        {201, R"({"ref":7})", QString(), {}},
        {409, R"({"ref":"ignored"})", QString(), {}},
        {500, "oops", std::nullopt, QStringLiteral("The report wasn't accepted (500): oops")},
        {200, "fine?", std::nullopt, QStringLiteral("The report wasn't accepted (200): fine?")},
        {400, "\xff\xfe", std::nullopt, QStringLiteral("The report wasn't accepted (400): ")},
        // Valid text that ends inside a character is not valid UTF-8 either.
        {400, "ok\xe2\x82", std::nullopt, QStringLiteral("The report wasn't accepted (400): ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        endpoint.status = c.status;
        endpoint.answer = c.answer;
        const Outcome outcome = send();
        EXPECT_EQ(outcome.reference, c.reference);
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(outcome.failure, ReportFailure::Kind::refused);
            EXPECT_EQ(outcome.text, c.failure);
        }
    }
    // Refused reports are not kept for another try.
    EXPECT_TRUE(outboxNames().isEmpty());
}

TEST_F(SenderTest, AnIncompleteConfigurationFailsBeforeAnyTraffic) {
    // An empty key fails as notConfigured with no request made.
    sender.config.key.clear();
    const Outcome outcome = send();
    EXPECT_EQ(outcome.failure, ReportFailure::Kind::notConfigured);
    EXPECT_EQ(outcome.text, QStringLiteral("Reporting isn't set up in this build."));
    EXPECT_TRUE(endpoint.requests.isEmpty());
}

TEST_F(SenderTest, AnUnreachableEndpointKeepsTheReportInTheOutbox) {
    struct Case {
        const char* name;
        QUrl url;
        HttpResponder::Mode mode;
    };
    // Three ways of being offline: a refused port, a server that stays silent past the 300 ms
    // timeout, and a host under .invalid that cannot resolve.
    const Case cases[] = {
        {"refused", closedPortUrl(), HttpResponder::Mode::answer},
        {"timed out", endpoint.url(), HttpResponder::Mode::silent},
        {"host not found", QUrl(QStringLiteral("http://no-such-host.invalid/r")),
         HttpResponder::Mode::answer},
    };
    sender.timeout = std::chrono::milliseconds(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        endpoint.mode = c.mode;
        sender.config.url = c.url;
        const QStringList before = outboxNames();
        const Outcome outcome = send();
        EXPECT_EQ(outcome.failure, ReportFailure::Kind::offline);
        EXPECT_EQ(
            outcome.text,
            QStringLiteral("You're offline. The report will be sent when you're back online."));
        const QStringList after = outboxNames();
        // Each case must add exactly one file, named by a UUID with .json.
        ASSERT_EQ(after.size(), before.size() + 1);
        QString added;
        for (const QString& name : after)
            if (!before.contains(name))
                added = name;
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^[0-9A-F-]{36}\\.json$")).match(added).hasMatch())
            << qPrintable(added);
        const QString path = QDir(Sender::outbox()).filePath(added);
        // Masks QFile's user, group and other bits and clears user read and write, so any bit left
        // means access beyond the owner reading and writing.
        EXPECT_EQ(QFileInfo(path).permissions() & 0x0777 & ~0x0600, 0) << "owner-only file";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The kept file must decode back into the very report sent.
        EXPECT_EQ(OutgoingReport::fromJson(file.readAll()), sampleReport());
    }
}

TEST_F(SenderTest, AnAnswerThatKeepsComingIsNotCutOffByTheTimeOut) {
    // Each byte comes well within the time-out; the whole answer takes several times it.
    endpoint.mode = HttpResponder::Mode::trickle;
    endpoint.trickleIntervalMs = 150;
    endpoint.answer = R"({"ref":"SLOW-BUT-THERE"})";
    sender.timeout = std::chrono::milliseconds(1500);
    const Outcome outcome = send();
    EXPECT_EQ(outcome.reference, QStringLiteral("SLOW-BUT-THERE")) << outcome.text.toStdString();
    EXPECT_TRUE(outboxNames().isEmpty());
}

TEST_F(SenderTest, AHostileAnswerEndsAtItsLimitOrDeadlineAndTheNextSendWorks) {
    struct Case {
        const char* name;
        HttpResponder::Mode mode;
        int status;
        std::optional<QString> reference;
        std::optional<ReportFailure::Kind> failure;
    };
    const Case cases[] = {
        // Accepted, with an answer that cannot be read: no reference, as for any such answer.
        {"endless", HttpResponder::Mode::endless, 201, QString(), std::nullopt},
        {"huge length", HttpResponder::Mode::hugeLength, 201, QString(), std::nullopt},
        {"endless refusal", HttpResponder::Mode::endless, 500, std::nullopt,
         ReportFailure::Kind::refused},
        // Every byte within the idle time, the whole far past the deadline: the answer is cut
        // off there, and what its status says stands.
        {"trickle", HttpResponder::Mode::trickle, 201, QString(), std::nullopt},
        {"trickle refusal", HttpResponder::Mode::trickle, 503, std::nullopt,
         ReportFailure::Kind::refused},
    };
    // trickleIntervalMs stays at its default of 100 ms, so the 600-byte trickle answer would take
    // 60 s, far past this 1.5 s deadline.
    sender.deadline = std::chrono::milliseconds(1500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        endpoint.mode = c.mode;
        endpoint.status = c.status;
        endpoint.answer = c.mode == HttpResponder::Mode::trickle ? QByteArray(600, 'x')
                                                                 : QByteArray(R"({"ref":"R-1"})");
        // Reset so the bound below covers this case alone; the endless modes would otherwise go on
        // up to the responder's 64 MiB limit.
        endpoint.bytesSent = 0;
        const Outcome outcome = send();
        EXPECT_EQ(outcome.reference, c.reference) << outcome.text.toStdString();
        EXPECT_EQ(outcome.failure, c.failure) << outcome.text.toStdString();
        // A cut-off answer leaves no answer text in the refusal, only the status.
        if (c.failure)
            EXPECT_EQ(outcome.text,
                      QStringLiteral("The report wasn't accepted (%1): ").arg(c.status));
        // Reading stopped near the limit: what the server got out is the limit and what the
        // sockets' buffers hold on the way, far from where the endless answer gives up.
        EXPECT_LT(endpoint.bytesSent, Sender::kMaxAnswerBytes + 2 * 1024 * 1024);

        // After every hostile case a plain send must succeed, so nothing left from the cut-off
        // exchange may get in its way.
        endpoint.mode = HttpResponder::Mode::answer;
        endpoint.status = 201;
        endpoint.answer = R"({"ref":"AFTER"})";
        EXPECT_EQ(send().reference, QStringLiteral("AFTER"));
    }
}

TEST_F(SenderTest, ATlsFailureIsPassedOnAndNothingIsKept) {
    // Bytes that are not TLS answer the handshake. The result must be a TransportError with
    // SslHandshakeFailedError, not a ReportFailure, and nothing is kept.
    endpoint.mode = HttpResponder::Mode::garbage;
    QUrl url = endpoint.url();
    url.setScheme(QStringLiteral("https"));
    sender.config.url = url;
    const Outcome outcome = send();
    EXPECT_FALSE(outcome.reference.has_value());
    EXPECT_FALSE(outcome.failure.has_value()) << outcome.text.toStdString();
    EXPECT_EQ(outcome.transport, QNetworkReply::SslHandshakeFailedError);
    EXPECT_TRUE(outboxNames().isEmpty());
}

TEST_F(SenderTest, AnAnswerThatIsNotHttpIsNoSuccess) {
    endpoint.mode = HttpResponder::Mode::garbage;
    // Only the lack of a reference and a non-empty text are required; the kind of failure is left
    // open.
    const Outcome outcome = send();
    EXPECT_FALSE(outcome.reference.has_value());
    EXPECT_FALSE(outcome.text.isEmpty());
}

TEST_F(SenderTest, CarriesABodyOfSeveralMegabytes) {
    OutgoingReport report = sampleReport();
    // Six MiB where byte i is i*31 mod 251, so the bytes vary and the whole must arrive in order
    // for contains to match.
    QByteArray large(6 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 31 % 251);
    report.files.push_back({QStringLiteral("crash"), QStringLiteral("crash.bin"), large});
    endpoint.answer = R"({"ref":"big"})";
    EXPECT_EQ(send(report).reference, QStringLiteral("big"));
    ASSERT_EQ(endpoint.requests.size(), 1);
    EXPECT_TRUE(endpoint.requests.front().body.contains(large));
}

TEST(OutgoingReportTest, RoundTripsAndRejectsWrongShapes) {
    EXPECT_EQ(OutgoingReport::fromJson(sampleReport().toJson()), sampleReport());
    // Rejected shapes: not JSON, an array, no files key, a non-string field value, a file without
    // data, and a file whose data is "***".
    for (const QByteArray bad :
         {QByteArray("not json"), QByteArray("[]"), QByteArray(R"({"fields":{}})"),
          QByteArray(R"({"fields":{"a":1},"files":[]})"),
          QByteArray(R"({"fields":{},"files":[{"part":"p","filename":"f"}]})"),
          QByteArray(R"({"fields":{},"files":[{"part":"p","filename":"f","data":"***"}]})")})
        EXPECT_FALSE(OutgoingReport::fromJson(bad).has_value()) << bad.constData();
}

} // namespace
} // namespace varnet
