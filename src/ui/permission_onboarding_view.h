#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace varnet {

class StatusSymbol;

// The onboarding window's content: why pasting needs the input permission and how to grant it,
// or, once granted, a confirmation.
class PermissionOnboardingView : public QWidget {
    Q_OBJECT
public:
    explicit PermissionOnboardingView(QWidget* parent = nullptr);

    void render(bool isGranted);
    bool isGranted() const { return m_granted; }

    QString titleText() const;
    QString explanationText() const;
    QStringList stepTexts() const;
    QPushButton* skipButton() const { return m_skip; }
    QPushButton* openSettingsButton() const { return m_openSettings; }
    QPushButton* doneButton() const { return m_done; }

signals:
    void openSettingsClicked();
    void skipClicked();
    void doneClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFrame* makeSteps();
    void applyColours();

    bool m_granted = false;
    StatusSymbol* m_symbol;
    QLabel* m_title;
    QLabel* m_explanation;
    QFrame* m_steps;
    QList<QLabel*> m_stepLabels;
    QList<QLabel*> m_stepNumbers;
    QPushButton* m_skip;
    QPushButton* m_openSettings;
    QPushButton* m_done;
};

} // namespace varnet
