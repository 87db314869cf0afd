.pragma library

// The list texts of the external-sensor pages. The codes behind each list
// come from the back end's tables (AllSensorListModel.sensorTable); these
// name them. Baud position 9 sends 256: the autopilot reads it as 256000.

var baudLabels = ["1200", "2400", "4800", "9600", "19200", "38400", "57600", "111100",
                  "115200", "256000", "500000", "921600", "1500000"]

// SERIALn_PROTOCOL by code.
var protocolNames = { "-1": "None", 1: "MAVLink1", 2: "MAVLink2", 3: "Frsky D", 4: "Frsky SPort",
    5: "GPS", 7: "Alexmos gimbal serial", 8: "SToRM32 gimbal serial", 9: "Rangefinder",
    10: "FrSky SPort passthrough", 11: "Lidar360", 13: "Beacon", 14: "Volz servo out", 15: "SBus servo out",
    16: "ESC telemetry", 17: "Devo telemetry", 18: "Optical flow", 19: "Robotis servo", 20: "NMEA output" }

// CAN_Dn_PROTOCOL by code.
var canProtocolNames = { 0: "Disabled", 1: "DroneCAN", 4: "PiccoloCAN", 5: "CANTester",
    6: "EFI_NWPMU", 7: "USD1", 8: "KDECAN", 10: "Scripting", 11: "Benewake" }

// CAN_Pn_DRIVER by position.
var driverNames = ["Disabled", "First driver", "Second driver", "Third driver"]

var serialPorts = ["Serial 0", "Serial 1", "Serial 2", "Serial 3", "Serial 4", "Serial 5", "Serial 6"]

// Names of a code table's entries.
function named(codes, names) {
    return codes.map(function(c) { return names[c] })
}
