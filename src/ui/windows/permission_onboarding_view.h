#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace varnet {

class StatusSymbol;

// The onboarding window's content: why pasting needs the input permission and how to grant it,
// or, once granted, a confirmation. In a Wayland session the desktop grants it in a dialog of
// its own; on X11 it is the X server's XTEST extension. Where the session offers no global
// shortcut, a second box says how to bind the panel in the desktop's own settings.
class PermissionOnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 380;

    explicit PermissionOnboardingView(bool waylandSession, QWidget* parent = nullptr);

    void render(bool isGranted);
    // The steps to bind the panel's command in this desktop; none hides the box.
    void setBindingSteps(const QStringList& steps);
    bool isGranted() const { return m_granted; }

    QString titleText() const;
    QString explanationText() const;
    QStringList stepTexts() const;
    // The binding box's heading and steps while it shows; empty otherwise.
    QString bindingText() const;
    QStringList bindingStepTexts() const;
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
    // A box of numbered steps; its labels are added to the lists.
    QFrame* makeSteps(const QStringList& steps, QList<QLabel*>& labels);
    void applyColours();

    bool m_wayland;
    bool m_granted = false;
    StatusSymbol* m_symbol;
    QLabel* m_title;
    QLabel* m_explanation;
    QFrame* m_steps;
    QList<QLabel*> m_stepLabels;
    QLabel* m_bindingTitle;
    QFrame* m_binding = nullptr;
    QList<QLabel*> m_bindingLabels;
    QPushButton* m_skip;
    QPushButton* m_openSettings;
    QPushButton* m_done;
};

} // namespace varnet
