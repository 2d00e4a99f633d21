import QtQuick
import QtQuick.Controls

// The panel's content: the search bar, the results as a list or a grid, and the key hints.
// Every rule lives in the browser model; this view binds to it and forwards the keys.
Rectangle {
    id: view
    required property var browser
    required property var theme
    property bool rounded: true

    radius: rounded ? 16 : 0
    color: theme.alpha(theme.window, rounded ? 0.97 : 1)
    border.width: 1
    border.color: theme.alpha(theme.text, 0.1)

    function focusSearch() { searchField.forceActiveFocus() }

    Column {
        anchors.fill: parent
        anchors.margins: view.border.width

        // Search bar.
        Item {
            id: searchBar
            width: parent.width
            height: 50
            Row {
                anchors.fill: parent
                anchors.leftMargin: 18
                anchors.rightMargin: 18
                spacing: 10
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    tint: view.theme.secondaryText
                    size: 16
                }
                TextInput {
                    id: searchField
                    objectName: "searchField"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 16 - 2 * 26 - (clearButton.visible ? 18 + 10 : 0)
                           - 4 * 10
                    focus: true
                    clip: true
                    text: view.browser.query
                    onTextEdited: view.browser.query = text
                    font.family: view.theme.fontFamily
                    font.pixelSize: 17
                    color: view.theme.text
                    selectionColor: view.theme.accent
                    selectedTextColor: "#ffffff"
                    Keys.onPressed: (event) => {
                        event.accepted = view.browser.handleKey(event.key, event.modifiers,
                                                                event.text, event.isAutoRepeat)
                    }
                    Keys.onReleased: (event) => view.browser.handleKeyRelease(event.key)
                    onAccepted: view.browser.submit()
                    Text {
                        anchors.fill: parent
                        verticalAlignment: Text.AlignVCenter
                        visible: searchField.text.length === 0
                        text: view.browser.placeholder
                        font: searchField.font
                        color: view.theme.tertiaryText
                    }
                }
                Item {
                    id: clearButton
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    visible: view.browser.query.length > 0
                    Symbol {
                        anchors.centerIn: parent
                        name: "clear"
                        tint: view.theme.secondaryText
                        size: 16
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: view.browser.clearQuery()
                    }
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    radius: 7
                    color: view.theme.alpha(view.theme.text, modeArea.containsMouse ? 0.1 : 0.06)
                    Symbol {
                        anchors.centerIn: parent
                        name: view.browser.gridMode ? "grid" : "list"
                        tint: view.theme.secondaryText
                        size: 15
                    }
                    MouseArea {
                        id: modeArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: view.browser.toggleMode()
                    }
                    ToolTip.visible: modeArea.containsMouse
                    ToolTip.delay: 600
                    ToolTip.text: view.browser.modeTooltip
                }
                // The application's menu, as the tray shows it: on desktops without a tray
                // the only way to the settings and to quitting.
                Rectangle {
                    id: menuButton
                    objectName: "menuButton"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    radius: 7
                    color: view.theme.alpha(view.theme.text, menuArea.containsMouse ? 0.1 : 0.06)
                    Accessible.role: Accessible.Button
                    Accessible.name: view.browser.menuTooltip
                    Accessible.onPressAction: menuButton.open()
                    function open() {
                        const below = menuButton.mapToGlobal(0, menuButton.height + 4)
                        view.browser.openMainMenu(below.x, below.y)
                    }
                    Symbol {
                        anchors.centerIn: parent
                        name: "menu"
                        tint: view.theme.secondaryText
                        size: 15
                    }
                    MouseArea {
                        id: menuArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: menuButton.open()
                    }
                    ToolTip.visible: menuArea.containsMouse
                    ToolTip.delay: 600
                    ToolTip.text: view.browser.menuTooltip
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: view.theme.separator
        }

        // Results.
        Item {
            id: results
            width: parent.width
            height: parent.height - searchBar.height - footer.height - 2
            onHeightChanged: view.browser.setViewHeight(height)
            Component.onCompleted: view.browser.setViewHeight(height)

            Column {
                anchors.centerIn: parent
                spacing: 6
                visible: view.browser.items.count === 0
                Symbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: view.browser.emptySymbol
                    tint: view.theme.tertiaryText
                    size: 28
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: view.browser.emptyText
                    font.family: view.theme.fontFamily
                    font.pixelSize: 13
                    color: view.theme.secondaryText
                }
            }

            Loader {
                id: resultsLoader
                anchors.fill: parent
                visible: view.browser.items.count > 0
                sourceComponent: view.browser.gridMode ? gridComponent : listComponent
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: view.theme.separator
        }

        // Footer.
        Item {
            id: footer
            width: parent.width
            height: 32
            Row {
                id: hintRow
                // What the count (and the pause notice) leave: hints that do not fit go.
                readonly property real room: footer.width - 16 - 16 - 12 - trailing.width
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Repeater {
                    model: view.browser.hints
                    KeyHint {
                        required property var modelData
                        visible: x + width <= hintRow.room
                        theme: view.theme
                        keyText: modelData.key
                        label: modelData.label
                    }
                }
            }
            Row {
                id: trailing
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                // Copies are not recorded: said where the count is, so nobody wonders why
                // a copy is missing.
                Row {
                    objectName: "pausedNotice"
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    visible: view.browser.pausedText.length > 0
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "pause"
                        tint: view.theme.secondaryText
                        size: 11
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: view.browser.pausedText
                        font.family: view.theme.fontFamily
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: view.theme.secondaryText
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.browser.countText
                    font.family: view.theme.fontFamily
                    font.pixelSize: 10
                    color: view.theme.tertiaryText
                }
            }
        }
    }

    // Keeps the selection in view: centred, briefly animated.
    component Scroller: NumberAnimation {
        property: "contentY"
        duration: 120
        easing.type: Easing.OutQuad
    }

    // Rows and cards fade in; rows slide out towards the leading edge while fading, cards fade
    // out; a moved one and the others make room. Each in 0.2 s, easing out.
    component Fade: NumberAnimation {
        property: "opacity"
        duration: 200
        easing.type: Easing.OutQuad
    }
    component Slide: NumberAnimation {
        duration: 200
        easing.type: Easing.OutQuad
    }
    Transition {
        id: fadeIn
        Fade { from: 0; to: 1 }
    }
    Transition {
        id: rowOut
        ParallelAnimation {
            Fade { to: 0 }
            Slide {
                property: "x"
                to: (view.LayoutMirroring.enabled ? 1 : -1) * 60
            }
        }
    }
    Transition {
        id: cardOut
        Fade { to: 0 }
    }
    Transition {
        id: makeRoom
        // An arrival cut short by another change still ends fully drawn.
        Slide { properties: "x,y" }
        Fade { to: 1 }
    }

    Component {
        id: listComponent
        ListView {
            id: list
            clip: true
            spacing: 2
            topMargin: 8
            bottomMargin: 8
            leftMargin: 8
            rightMargin: 8
            boundsBehavior: Flickable.StopAtBounds
            objectName: "results"
            model: view.browser.items
            reuseItems: true
            add: fadeIn
            remove: rowOut
            move: makeRoom
            displaced: makeRoom
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: HistoryRowView {
                width: list.width - 16
                browser: view.browser
                theme: view.theme
            }
            Scroller { id: listScroll; target: list }
            function follow() {
                const index = view.browser.selectionIndex
                if (index < 0 || index >= count)
                    return
                const from = contentY
                positionViewAtIndex(index, ListView.Center)
                const to = contentY
                if (from === to)
                    return
                contentY = from
                listScroll.to = to
                listScroll.restart()
            }
            // After a removal the selection stays in view, however little.
            function keepSelectionVisible() {
                const index = view.browser.selectionIndex
                if (listScroll.running || index < 0 || index >= count)
                    return
                positionViewAtIndex(index, ListView.Contain)
            }
            Connections {
                target: list.model
                function onRowsRemoved() { Qt.callLater(list.keepSelectionVisible) }
            }
            Connections {
                target: view.browser
                function onSelectionIndexChanged() { list.follow() }
                function onRevisionChanged() { listScroll.stop(); list.positionViewAtBeginning() }
                function onFirstHashChanged() {
                    if (view.browser.selectionIndex === 0) {
                        listScroll.stop()
                        list.positionViewAtBeginning()
                    }
                }
            }
        }
    }

    Component {
        id: gridComponent
        GridView {
            id: grid
            readonly property int columns: Math.max(1, Math.floor((width - 24 + 8) / 148))
            clip: true
            topMargin: 12
            bottomMargin: 12
            leftMargin: 12
            rightMargin: 4
            boundsBehavior: Flickable.StopAtBounds
            cellWidth: Math.floor((width - 24 + 8) / columns)
            cellHeight: 142 + 6
            objectName: "results"
            model: view.browser.items
            reuseItems: true
            add: fadeIn
            remove: cardOut
            move: makeRoom
            displaced: makeRoom
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            onWidthChanged: view.browser.setGridWidth(width)
            Component.onCompleted: view.browser.setGridWidth(width)
            delegate: HistoryGridCell {
                width: grid.cellWidth - 8
                height: 142
                browser: view.browser
                theme: view.theme
            }
            Scroller { id: gridScroll; target: grid }
            function follow() {
                const index = view.browser.selectionIndex
                if (index < 0 || index >= count)
                    return
                const from = contentY
                positionViewAtIndex(index, GridView.Center)
                const to = contentY
                if (from === to)
                    return
                contentY = from
                gridScroll.to = to
                gridScroll.restart()
            }
            // After a removal the selection stays in view, however little.
            function keepSelectionVisible() {
                const index = view.browser.selectionIndex
                if (gridScroll.running || index < 0 || index >= count)
                    return
                positionViewAtIndex(index, GridView.Contain)
            }
            Connections {
                target: grid.model
                function onRowsRemoved() { Qt.callLater(grid.keepSelectionVisible) }
            }
            Connections {
                target: view.browser
                function onSelectionIndexChanged() { grid.follow() }
                function onRevisionChanged() { gridScroll.stop(); grid.positionViewAtBeginning() }
                function onFirstHashChanged() {
                    if (view.browser.selectionIndex === 0) {
                        gridScroll.stop()
                        grid.positionViewAtBeginning()
                    }
                }
            }
        }
    }
}
