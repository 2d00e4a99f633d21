import QtQuick

// A key as printed on its cap: the footer's hints and the results' quick picks.
Rectangle {
    id: keyCap
    required property var theme
    property string keyText
    width: label.implicitWidth + 10
    height: label.implicitHeight + 4
    radius: 4
    color: keyCap.theme.alpha(keyCap.theme.text, 0.07)
    border.width: 0.5
    border.color: keyCap.theme.alpha(keyCap.theme.text, 0.08)
    Text {
        id: label
        anchors.centerIn: parent
        text: keyCap.keyText
        font.family: keyCap.theme.fontFamily
        font.pixelSize: 10
        font.weight: Font.DemiBold
        color: keyCap.theme.secondaryText
    }
}
