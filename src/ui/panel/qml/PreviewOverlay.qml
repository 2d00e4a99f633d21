import QtQuick
import QtQuick.Controls

// The preview window's content: the image scaled to fit, or the full text, with a caption.
// A click anywhere hides it.
Item {
    id: root
    required property var preview
    required property var theme
    // Without a compositing manager the window is opaque: square corners, a firmer outline.
    required property bool translucent

    Rectangle {
        anchors.fill: parent
        visible: root.preview.showing
        radius: root.translucent ? 12 : 0
        color: root.theme.alpha(root.theme.window, root.translucent ? 0.97 : 1)
        border.width: 1
        border.color: root.theme.alpha(root.theme.text, root.translucent ? 0.12 : 0.25)

        Column {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 10

            Item {
                id: content
                width: parent.width
                height: parent.height - 10 - 14

                Image {
                    anchors.fill: parent
                    visible: root.preview.isImage && root.preview.imageSource.length > 0
                    source: root.preview.imageSource
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: root.preview.isImage && root.preview.imageSource.length === 0
                    running: visible
                }
                // A colour item shows its colour beside its text.
                Rectangle {
                    id: swatch
                    objectName: "swatch"
                    readonly property bool shown: !root.preview.isImage && root.preview.swatch.valid
                    visible: shown
                    width: shown ? Math.min(content.height, 96) : 0
                    height: width
                    radius: 8
                    color: shown ? root.preview.swatch : "transparent"
                    border.width: 0.5
                    border.color: root.theme.separator
                }
                Flickable {
                    id: scroller
                    anchors.fill: parent
                    visible: !root.preview.isImage
                    clip: true
                    interactive: root.preview.textScrolls
                    contentWidth: width
                    contentHeight: body.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {
                        policy: root.preview.textScrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    }
                    Text {
                        id: body
                        width: scroller.width
                        padding: 12
                        leftPadding: swatch.shown ? swatch.width + 12 : 12
                        // A colour's one line sits level with the middle of its swatch.
                        topPadding: swatch.shown && lineCount === 1
                                    ? Math.max(12, (swatch.height - contentHeight) / 2) : 12
                        text: root.preview.body
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        font.family: root.theme.monospaceFamily
                        font.pixelSize: 13
                        color: root.theme.text
                    }
                }
            }
            Text {
                width: parent.width
                height: 14
                horizontalAlignment: Text.AlignHCenter
                text: root.preview.caption
                font.family: root.theme.fontFamily
                font.pixelSize: 11
                color: root.theme.secondaryText
            }
        }
    }

    TapHandler {
        onTapped: root.preview.hide()
    }
}
