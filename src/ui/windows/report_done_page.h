#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace varnet {

class ReportModel;
class StatusSymbol;

// What the report window shows after sending: thanks with the reference, or that the report
// waits for a connection.
class ReportDonePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCopiedMs = 2000;

    explicit ReportDonePage(QWidget* parent = nullptr);

    // Fills the page from the model's state (sent or waiting).
    void render(const ReportModel& model, const QString& appName);

    QString titleText() const;
    QString bodyText() const;
    QLabel* referenceLabel() const { return m_reference; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* doneButton() const { return m_done; }
    StatusSymbol* symbol() const { return m_symbol; }
    bool showsReference() const;

signals:
    void doneRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void copyReference();
    void applyColours();

    StatusSymbol* m_symbol;
    QLabel* m_title;
    QLabel* m_body;
    QWidget* m_referenceBlock;
    QLabel* m_reference;
    QPushButton* m_copy;
    QPushButton* m_done;
    QTimer m_copied;
    bool m_hasReference = false;
};

} // namespace varnet
