import QtQuick
import QtQuick.Controls

// One history item as a grid card: its look by style (colour, image, file, link, code, text)
// and a two-line caption.
Item {
    id: cell
    required property var browser
    required property var theme
    required property int index
    required property string title
    required property string metaText
    required property string cardStyle
    required property color cardColor
    required property string cardLabel
    required property string bodyText
    required property string thumbnail
    required property string thumbnailDigest
    required property string appIcon
    required property bool isPinned
    required property bool isSelected

    // A card asks for its thumbnail whenever it comes into view, built or reused for another
    // item, when its item's thumbnail changes, and when the cache let it go while on screen.
    // The feed skips what it holds or is loading.
    function requestThumbnail() {
        if (thumbnailDigest.length > 0 && thumbnail.length === 0 && index >= 0)
            browser.loadThumbnail(index)
    }
    Component.onCompleted: requestThumbnail()
    onThumbnailDigestChanged: requestThumbnail()
    onThumbnailChanged: if (thumbnail.length === 0) Qt.callLater(requestThumbnail)
    GridView.onReused: {
        // A reused card may come from a removal that faded it out.
        opacity = 1
        requestThumbnail()
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: cell.isSelected ? cell.theme.alpha(cell.theme.accent, 0.14) : "transparent"
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton)
                cell.browser.openItemMenu(cell.index)
            else
                cell.browser.clickItem(cell.index)
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 5
        spacing: 5

        Rectangle {
            id: card
            width: parent.width
            height: 96
            radius: 7
            clip: true
            color: {
                switch (cell.cardStyle) {
                case "color": return cell.cardColor
                case "link": return cell.theme.alpha(cell.theme.accent, 0.12)
                case "code": return Qt.rgba(0.16, 0.16, 0.16, 1)
                case "text": return cell.theme.textBackground
                default: return cell.theme.alpha(cell.theme.text, 0.06)
                }
            }

            Image {
                anchors.fill: parent
                visible: cell.cardStyle === "image" && cell.thumbnail.length > 0
                source: visible ? cell.thumbnail : ""
                sourceSize: Qt.size(2 * card.width, 2 * card.height)
                fillMode: Image.PreserveAspectCrop
                smooth: true
            }
            Symbol {
                anchors.centerIn: parent
                visible: cell.cardStyle === "image" && cell.thumbnail.length === 0
                name: visible ? "photo" : ""
                tint: cell.theme.secondaryText
                size: 22
            }
            Text {
                anchors.centerIn: parent
                visible: cell.cardStyle === "file"
                text: cell.cardLabel
                font.family: cell.theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.Medium
                color: cell.theme.secondaryText
            }
            Text {
                anchors.fill: parent
                anchors.margins: 8
                visible: cell.cardStyle === "link" || cell.cardStyle === "code"
                         || cell.cardStyle === "text"
                text: visible ? cell.bodyText : ""
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 6
                elide: Text.ElideRight
                verticalAlignment: Text.AlignTop
                font.family: cell.cardStyle === "code" ? cell.theme.monospaceFamily
                                                       : cell.theme.fontFamily
                font.pixelSize: 11
                color: cell.cardStyle === "link" ? cell.theme.accent
                       : cell.cardStyle === "code" ? Qt.rgba(0.92, 0.92, 0.92, 1)
                       : cell.theme.secondaryText
            }
            // The outline sits inside the card, over its content.
            Rectangle {
                anchors.fill: parent
                radius: 7
                color: "transparent"
                border.width: cell.isSelected ? 2 : 0.5
                border.color: cell.isSelected ? cell.theme.accent : cell.theme.separator
            }
            // The first nine results are picked with Alt and their digit.
            KeyCap {
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.margins: 5
                visible: cell.browser.quickPicksShown && cell.index >= 0 && cell.index < 9
                theme: cell.theme
                keyText: cell.index + 1
                color: cell.theme.window
            }
            Rectangle {
                visible: cell.isPinned
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 5
                width: 18
                height: 18
                radius: 9
                color: cell.theme.accent
                Symbol {
                    anchors.centerIn: parent
                    name: cell.isPinned ? "pin-fill" : ""
                    tint: "#ffffff"
                    size: 10
                }
                HoverHandler { id: badgeHover }
                ToolTip.visible: badgeHover.hovered
                ToolTip.text: cell.browser.pinnedTooltip
            }
        }

        Column {
            x: 2
            width: parent.width - 4
            spacing: 2
            Text {
                width: parent.width
                text: cell.title
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.family: cell.theme.fontFamily
                font.pixelSize: 12
                color: cell.theme.text
            }
            Row {
                width: parent.width
                spacing: 4
                Image {
                    id: metaIcon
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12
                    height: 12
                    visible: cell.appIcon.length > 0
                    source: cell.appIcon
                    sourceSize: Qt.size(24, 24)
                }
                Text {
                    width: parent.width - (metaIcon.visible ? 16 : 0)
                    text: cell.metaText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: cell.theme.fontFamily
                    font.pixelSize: 10
                    color: cell.theme.secondaryText
                }
            }
        }
    }
}
