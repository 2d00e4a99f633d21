import QtQuick

// The panel window's content: the browser, with a transparent margin and two soft shadows
// where a compositing manager draws translucent windows, edge to edge otherwise.
Item {
    id: root
    required property var browser
    required property var theme
    required property bool translucent

    readonly property int margin: translucent ? 64 : 0

    // Soft shadows: stacked rounded rectangles, widest and faintest outside.
    Repeater {
        model: root.translucent ? 8 : 0
        Rectangle {
            required property int index
            readonly property real spread: (8 - index) * 2
            x: root.margin - spread
            y: root.margin + 8 - spread
            width: content.width + 2 * spread
            height: content.height + 2 * spread
            radius: 16 + spread
            color: Qt.rgba(0, 0, 0, 0.18 / 8)
        }
    }
    Rectangle {
        visible: root.translucent
        x: root.margin - 1
        y: root.margin
        width: content.width + 2
        height: content.height + 2
        radius: 17
        color: Qt.rgba(0, 0, 0, 0.08)
    }

    HistoryBrowserView {
        id: content
        objectName: "browserView"
        x: root.margin
        y: root.margin
        // The window's size less the margin: a compositor that sizes the window (a tiling one,
        // or a rule the user adds) gets a browser that fills it.
        width: Math.max(0, root.width - 2 * root.margin)
        height: Math.max(0, root.height - 2 * root.margin)
        browser: root.browser
        theme: root.theme
        rounded: root.translucent
        // A fresh opening starts with the search field focused.
        Component.onCompleted: focusSearch()
        Connections {
            target: root.browser
            function onRevisionChanged() { content.focusSearch() }
        }
    }
}
