import QtQuick

// A footer hint: the key cap, then what the key does.
Row {
    id: hint
    required property var theme
    property string keyText
    property string label
    spacing: 4

    KeyCap {
        anchors.verticalCenter: parent.verticalCenter
        theme: hint.theme
        keyText: hint.keyText
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: hint.label
        font.family: hint.theme.fontFamily
        font.pixelSize: 10
        color: hint.theme.secondaryText
    }
}
