import QtQuick

// A footer hint: the key cap, then what the key does.
Row {
    id: hint
    required property var theme
    property string keyText
    property string label
    spacing: 4

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: cap.implicitWidth + 10
        height: cap.implicitHeight + 4
        radius: 4
        color: hint.theme.alpha(hint.theme.text, 0.07)
        border.width: 0.5
        border.color: hint.theme.alpha(hint.theme.text, 0.08)
        Text {
            id: cap
            anchors.centerIn: parent
            text: hint.keyText
            font.family: hint.theme.fontFamily
            font.pixelSize: 10
            font.weight: Font.DemiBold
            color: hint.theme.secondaryText
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: hint.label
        font.family: hint.theme.fontFamily
        font.pixelSize: 10
        color: hint.theme.secondaryText
    }
}
