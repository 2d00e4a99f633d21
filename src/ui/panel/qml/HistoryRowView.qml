import QtQuick
import QtQuick.Controls

// One history item as a list row: icon or thumbnail, two lines of text, and on hover or
// selection the pin and delete buttons.
Item {
    id: row
    required property var browser
    required property var theme
    required property int index
    required property string primaryText
    required property string secondaryText
    required property string symbol
    required property string thumbnail
    required property string thumbnailDigest
    required property string cardStyle
    required property color cardColor
    required property string appIcon
    required property bool isPinned
    required property bool isSelected
    required property bool isImage

    readonly property bool hovered: area.containsMouse
    readonly property bool showsButtons: isSelected || hovered
    readonly property bool isColor: cardStyle === "color"
    // The first nine results are picked with Alt and their digit.
    readonly property bool showsQuickPick: browser.quickPicksShown && index >= 0 && index < 9
    implicitHeight: 52

    // A row asks for its thumbnail whenever it comes into view, built or reused for another
    // item, when its item's thumbnail changes, and when the cache let it go while on screen.
    // The feed skips what it holds or is loading.
    function requestThumbnail() {
        if (thumbnailDigest.length > 0 && thumbnail.length === 0 && index >= 0)
            browser.loadThumbnail(index)
    }
    Component.onCompleted: requestThumbnail()
    onThumbnailDigestChanged: requestThumbnail()
    onThumbnailChanged: if (thumbnail.length === 0) Qt.callLater(requestThumbnail)
    ListView.onReused: {
        // A reused row may come from a removal that faded and slid it out.
        opacity = 1
        x = 0
        requestThumbnail()
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: row.isSelected ? row.theme.alpha(row.theme.accent, 0.15)
                              : row.hovered ? row.theme.alpha(row.theme.text, 0.045) : "transparent"
        border.width: row.isSelected ? 0.5 : 0
        border.color: row.theme.alpha(row.theme.accent, 0.25)
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton)
                row.browser.openItemMenu(row.index)
            else
                row.browser.clickItem(row.index)
        }
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 10

        // The leading square: thumbnail, else the source application's icon, else a symbol.
        Rectangle {
            objectName: "leadingSquare"
            anchors.verticalCenter: parent.verticalCenter
            width: 38
            height: 38
            radius: 8
            clip: true
            color: row.thumbnail.length > 0 ? "transparent"
                   : row.isColor ? row.cardColor
                   : row.theme.alpha(row.theme.text, leadingIcon.visible ? 0.05 : 0.06)
            Image {
                anchors.fill: parent
                visible: row.thumbnail.length > 0
                source: row.thumbnail
                sourceSize: Qt.size(76, 76)
                fillMode: Image.PreserveAspectCrop
                smooth: true
            }
            Image {
                id: leadingIcon
                anchors.centerIn: parent
                width: 28
                height: 28
                visible: row.thumbnail.length === 0 && !row.isImage && !row.isColor
                         && row.appIcon.length > 0
                source: visible ? row.appIcon : ""
                sourceSize: Qt.size(56, 56)
            }
            Symbol {
                anchors.centerIn: parent
                visible: row.thumbnail.length === 0 && !row.isColor && !leadingIcon.visible
                name: visible ? row.symbol : ""
                tint: row.theme.secondaryText
                size: 16
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "transparent"
                visible: row.thumbnail.length > 0 || row.isColor
                border.width: 0.5
                border.color: row.theme.separator
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 20 - 38 - 10
                   - (row.showsQuickPick ? quickPick.width + 10
                      : row.showsButtons ? 2 * 26 + 2 * 10 : 0)
            spacing: 2
            Row {
                width: parent.width
                spacing: 4
                Symbol {
                    id: pinMark
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.isPinned
                    name: visible ? "pin-fill" : ""
                    tint: row.theme.accent
                    size: 10
                    ToolTip.visible: pinHover.hovered
                    ToolTip.text: row.browser.pinnedTooltip
                    HoverHandler { id: pinHover }
                }
                Text {
                    width: parent.width - (pinMark.visible ? pinMark.width + 4 : 0)
                    text: row.primaryText
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.family: row.theme.fontFamily
                    font.pixelSize: 13
                    color: row.theme.text
                }
            }
            Row {
                width: parent.width
                spacing: 6
                Image {
                    id: smallIcon
                    anchors.verticalCenter: parent.verticalCenter
                    width: 11
                    height: 11
                    visible: (row.thumbnail.length > 0 || row.isImage || row.isColor)
                             && row.appIcon.length > 0
                    source: visible ? row.appIcon : ""
                    sourceSize: Qt.size(22, 22)
                }
                Text {
                    width: parent.width - (smallIcon.visible ? 17 : 0)
                    text: row.secondaryText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: row.theme.fontFamily
                    font.pixelSize: 11
                    color: row.theme.secondaryText
                }
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        visible: row.showsButtons && !row.showsQuickPick
        SymbolButton {
            theme: row.theme
            symbol: row.isPinned ? "pin-slash" : "pin"
            tooltip: row.isPinned ? row.browser.unpinTooltip : row.browser.pinTooltip
            onClicked: row.browser.togglePinAt(row.index)
        }
        SymbolButton {
            theme: row.theme
            symbol: "trash"
            tooltip: row.browser.deleteTooltip
            onClicked: row.browser.deleteAt(row.index)
        }
    }

    KeyCap {
        id: quickPick
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: row.showsQuickPick
        theme: row.theme
        keyText: row.index + 1
    }
}
