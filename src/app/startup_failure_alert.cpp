#include "app/startup_failure_alert.h"

#include <QMessageBox>
#include <QPushButton>

namespace varnet::startupFailureAlert {

void run(const QString& reason) {
    QMessageBox alert;
    alert.setIcon(QMessageBox::Critical);
    alert.setWindowTitle(QStringLiteral("Varnet"));
    alert.setText(QStringLiteral("Varnet could not start"));
    alert.setInformativeText(reason);
    QPushButton* quit = alert.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
    alert.setDefaultButton(quit);
    alert.setEscapeButton(quit);
    alert.exec();
}

} // namespace varnet::startupFailureAlert
