import QtQuick

// One of the application's monochrome symbols, tinted.
Image {
    id: symbol
    property string name
    property color tint
    property int size: 14
    width: size
    height: size
    sourceSize: Qt.size(size * 2, size * 2)
    fillMode: Image.PreserveAspectFit
    smooth: true
    // The provider tints with an opaque colour; the tint's own alpha becomes the opacity.
    opacity: tint.a
    source: name.length > 0 ? "image://symbol/" + name + "/" + Qt.rgba(tint.r, tint.g, tint.b, 1).toString() : ""
}
