import QtQuick
import QtQuick.Controls

// A small round symbol button on a row; its click never reaches the row.
Rectangle {
    id: button
    required property var theme
    property string symbol
    property string tooltip
    signal clicked
    width: 26
    height: 26
    radius: 13
    color: button.theme.alpha(theme.text, area.containsMouse ? 0.12 : 0.06)

    Symbol {
        anchors.centerIn: parent
        name: button.symbol
        tint: button.theme.secondaryText
        size: 12
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    ToolTip.visible: area.containsMouse && tooltip.length > 0
    ToolTip.delay: 600
    ToolTip.text: tooltip
}
