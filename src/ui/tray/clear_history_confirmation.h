#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <functional>

namespace varnet {

// Asks before the history is cleared. The alert is built on first use and reused; it does not
// run an event loop of its own, so a menu entry chosen from the tray host returns at once.
class ClearHistoryConfirmation : public QObject {
    Q_OBJECT
public:
    explicit ClearHistoryConfirmation(QObject* parent = nullptr);
    ~ClearHistoryConfirmation() override;

    // Shows the alert in front; onConfirmed runs only when "Clear History" is chosen. Cancel
    // is the default button: Return and Escape both keep the history.
    void ask(std::function<void()> onConfirmed);

    // The alert, once it was asked for.
    QMessageBox* alert() const { return m_alert.data(); }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void build();

    QPointer<QMessageBox> m_alert;
    QPushButton* m_clear = nullptr;
    QPushButton* m_cancel = nullptr;
    std::function<void()> m_onConfirmed;
};

} // namespace varnet
