#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace varnet {

class BusySpinner;
class ReportModel;
class StatusSymbol;

// The report form: message, e-mail address, the attached crash, the technical-details switch
// with its preview, the failure, and the buttons. Shown while editing, sending or failed.
class ReportFormPage : public QWidget {
    Q_OBJECT
public:
    explicit ReportFormPage(QWidget* parent = nullptr);

    // Shows the model's fields and follows its changes; edits go back into it.
    void bind(ReportModel* model, const QString& appName);

    QPlainTextEdit* messageEdit() const { return m_message; }
    QLineEdit* emailEdit() const { return m_email; }
    QLabel* crashLabel() const { return m_crashLabel; }
    QPushButton* removeCrashButton() const { return m_removeCrash; }
    QCheckBox* detailsSwitch() const { return m_includeDetails; }
    QPushButton* showDetailsButton() const { return m_showDetails; }
    QPlainTextEdit* previewBox() const { return m_preview; }
    QLabel* failureLabel() const { return m_failure; }
    QPushButton* attachButton() const { return m_attach; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* sendButton() const { return m_send; }
    // Only in a build that cannot send: puts the report on the clipboard.
    QPushButton* copyButton() const { return m_copy; }
    QLabel* noteLabel() const { return m_note; }
    BusySpinner* spinner() const { return m_spinner; }

signals:
    void attachRequested();
    void cancelRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showCrash();
    void showState();
    void showDetails();
    void applyColours();
    void copyReport();

    QPointer<ReportModel> m_model;
    QLabel* m_intro;
    QPlainTextEdit* m_message;
    QLineEdit* m_email;
    QWidget* m_crashRow;
    StatusSymbol* m_crashSymbol;
    QLabel* m_crashLabel;
    QPushButton* m_removeCrash;
    QCheckBox* m_includeDetails;
    QPushButton* m_showDetails;
    QPlainTextEdit* m_preview;
    QLabel* m_failure;
    QLabel* m_note;
    QPushButton* m_attach;
    QPushButton* m_cancel;
    BusySpinner* m_spinner;
    QPushButton* m_send;
    QPushButton* m_copy;
    QTimer* m_copied;
};

} // namespace varnet
