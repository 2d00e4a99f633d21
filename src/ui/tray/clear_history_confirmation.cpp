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
    m_alert->setText(QStringLiteral("Clear clipboard history?"));
    m_alert->setInformativeText(QStringLiteral("Every stored item and image will be deleted, "
                                               "except pinned items. This cannot be undone."));
    QPushButton* clear =
        m_alert->addButton(QStringLiteral("Clear History"), QMessageBox::DestructiveRole);
    m_cancel = m_alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    m_clear = clear;
    m_alert->setDefaultButton(clear);
    m_alert->setEscapeButton(m_cancel);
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
    windowPlacement::present(*m_alert);
}

} // namespace varnet
