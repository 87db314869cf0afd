.pragma library

// Where a multicopter's motors sit and which way they turn, by the
// autopilot's FRAME_CLASS (1 quad, 2 hexa) and FRAME_TYPE (0 plus, 1 X).
//
// Motors are listed by motor-test number: 1 is the first motor clockwise
// from the nose, the rest follow clockwise, which is the order in which the
// autopilot's motor test numbers them. A plus frame has its first arm on
// the nose; an X frame has the nose between two arms. Turning directions
// alternate around the frame: on a plus frame the nose motor turns
// clockwise, on an X frame the first motor right of the nose turns
// counter-clockwise (the autopilot's standard quad and hexa layouts).

// Motor count of a class; 0 for a class without a motor drawing.
function motorCount(frameClass) {
    if (frameClass === 1)
        return 4
    if (frameClass === 2)
        return 6
    return 0
}

// [{ number, angle (degrees clockwise from the nose), clockwise }] for the
// class and type; empty for a class or type without a drawing.
function motors(frameClass, frameType) {
    var n = motorCount(frameClass)
    if (n === 0 || (frameType !== 0 && frameType !== 1))
        return []
    var x = frameType === 1
    var step = 360 / n
    var list = []
    for (var i = 0; i < n; ++i)
        list.push({ number: i + 1, angle: (x ? step / 2 : 0) + i * step, clockwise: (i % 2 === 0) !== x })
    return list
}

// The point of a motor on a drawing of the given radius around (cx, cy):
// the nose points up.
function position(angle, radius, cx, cy) {
    var r = angle * Math.PI / 180
    return { x: cx + radius * Math.sin(r), y: cy - radius * Math.cos(r) }
}
