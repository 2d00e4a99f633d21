#include "ui/tray/clear_history_confirmation.h"

#include "core/app_identity.h"
#include "ui/common/window_placement.h"

#include <QMessageBox>
#include <QPushButton>

namespace varnet {

ClearHistoryConfirmation::ClearHistoryConfirmation(QObject* parent) : QObject(parent) {}

ClearHistoryConfirmation::~ClearHistoryConfirmation() {
    delete m_alert.data();
}

void ClearHistoryConfirmation::build() {
    m_alert = new QMessageBox();
    m_alert->setIcon(QMessageBox::Warning);
    m_alert->setWindowTitle(kApplicationName);
    m_alert->setText(tr("Clear clipboard history?"));
    m_alert->setInformativeText(tr("Every stored item and image will be deleted, "
                                   "except pinned items. This cannot be undone."));
    QPushButton* clear = m_alert->addButton(tr("Clear History"), QMessageBox::DestructiveRole);
    QPushButton* cancel = m_alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
    m_clear = clear;
    m_cancel = cancel;
    // A destructive button is never the default (GNOME and KDE guidelines): Return keeps the
    // history, and so does Escape. Clearing takes a click, or Tab to the button first.
    m_alert->setDefaultButton(cancel);
    m_alert->setEscapeButton(cancel);
    m_alert->setWindowModality(Qt::ApplicationModal);
    connect(m_alert, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
        auto confirmed = std::exchange(m_onConfirmed, nullptr);
        if (button == m_clear && confirmed)
            confirmed();
    });
}

void ClearHistoryConfirmation::ask(std::function<void()> onConfirmed) {
    if (!m_alert)
        build();
    m_onConfirmed = std::move(onConfirmed);
    // The alert is reused: the focus may still be on the button chosen last time.
    m_cancel->setFocus();
    windowPlacement::present(*m_alert);
}

} // namespace varnet
