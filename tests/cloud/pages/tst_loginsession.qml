import QtQuick 2.15
import QtTest 1.15
import SkyholdLoginLib 1.0
import GCSLogsLib 1.0
import DroneParamMonitorLib 1.0
import InstallerLauncherLib 1.0
import LocalStringsLib 1.0
import SerialPortLib 1.0
import "../../connection/Driver.js" as Driver
import "../../qml/Waits.js" as Waits
import "../../qml"

// What the login page starts besides the sign-in, in the real root window
// against the demo cloud: the tracked parameters from the template at every
// press of the sign-in button that gets past the network check, the
// operator's session at a successful sign-in only, and the update dialog's
// buttons (a skip counted; an update refused while no signing key is set),
// and the sign-out from the profile, which uploads the drone's action log and
// tracking file and leaves for the login page.
StationCase {
    id: testCase
    name: "LoginSession"
    when: windowShown

    property var window: null
    readonly property int kWait: 15000

    function init() {
        bench.setTwoFactor(false)
        bench.setInternet(true)
        bench.setCloudRunning(true)
        DroneParamMonitor.clearListData()
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = createTemporaryObject(component, testCase)
        verify(window !== null)
        tryCompare(page(), "visible", true)
    }

    function cleanup() {
        bench.setRefuseAll(false)
        bench.applyTheme(false)
        bench.setScreen(0, 0)
        SkyholdLogin.removeMarovineLoginFile()
        SkyholdLogin.setUserLoginFlag(false)
        SkyholdLogin.setPasswordState(false)
    }

    function page() {
        return findChild(window, "LoginPage")
    }

    function child(name) {
        var popup = findChild(window, "softwareUpdateDialog")
        return Waits.childOfAny(testCase, [window, popup ? popup.contentItem : null], name, 2)
    }

    function signIn(user, password) {
        Driver.typeInto(testCase, child("userNameField"), user)
        Driver.typeInto(testCase, child("passwordField"), password)
        Driver.pause(testCase)
        mouseClick(child("loginButton"))
    }

    function utcNow() {
        return new Date().toISOString().slice(0, 19) + "Z"
    }

    function test_noNetworkLoadsNothing() {
        bench.setInternet(false)
        signIn(bench.demoUser(), bench.demoPassword())
        tryCompare(page(), "busy", false, kWait)
        compare(DroneParamMonitor.rowCount(), 0)
    }

    function test_failedSignInLoadsTemplateOnly() {
        var session = GCSLogs.sessionStartText()
        signIn(bench.demoUser(), "wrong-password")
        compare(DroneParamMonitor.rowCount(), 181)
        tryCompare(page(), "busy", false, kWait)
        compare(GCSLogs.sessionStartText(), session)
    }

    function test_signInStartsSession() {
        var before = utcNow()
        signIn(bench.demoUser(), bench.demoPassword())
        compare(DroneParamMonitor.rowCount(), 181)
        tryCompare(window.navBar, "visible", true, kWait)
        verify(GCSLogs.sessionStartText() >= before, GCSLogs.sessionStartText() + " < " + before)
        verify(GCSLogs.sessionStartText() <= utcNow())
    }

    function test_updateDialogButtons() {
        var skips = InstallerLauncher.skipCount
        page().softUpdateSHOW()
        tryCompare(findChild(window, "softwareUpdateDialog"), "opened", true)
        mouseClick(child("skipButton"))
        compare(InstallerLauncher.skipCount, skips + 1)

        page().softUpdateSHOW()
        tryCompare(findChild(window, "softwareUpdateDialog"), "opened", true)
        mouseClick(child("updateNowButton"))
        tryCompare(page(), "message", LocalStrings.getLocalTextValue("installerFailed"), kWait)
        // The offer stays and says why, not only the page behind it.
        var dialog = findChild(window, "softwareUpdateDialog")
        verify(dialog.opened)
        var outcome = findChild(dialog.contentItem, "updateOutcome")
        verify(outcome.visible)
        verify(outcome.text.indexOf(LocalStrings.getLocalTextValue("installerFailed") + ":\n") === 0, outcome.text)
        verify(outcome.text.length > LocalStrings.getLocalTextValue("installerFailed").length + 2, outcome.text)
        verify(findChild(dialog.contentItem, "updateNowButton").enabled)
        mouseClick(child("skipButton"))
        tryCompare(dialog, "opened", false)
        InstallerLauncher.resetSkipCount()
    }

    // A download that checked out is no failure where the installer (a
    // Windows program) is not started: the offer says where it is kept.
    function test_updateDownloadedWhereItIsNotStarted() {
        if (InstallerLauncher.startsInstallers())
            skip("installers start on this system")
        verify(bench.serveInstaller())
        page().softUpdateSHOW()
        tryCompare(findChild(window, "softwareUpdateDialog"), "opened", true)
        mouseClick(child("updateNowButton"))
        var dialog = findChild(window, "softwareUpdateDialog")
        var outcome = findChild(dialog.contentItem, "updateOutcome")
        var words = LocalStrings.getLocalTextValue("installerKeptNotStarted").arg(InstallerLauncher.installerPath())
        tryCompare(outcome, "text", words, kWait)
        verify(dialog.outcomeGood)
        verify(page().message !== LocalStrings.getLocalTextValue("installerFailed"), page().message)
        bench.stopServingInstaller()
        mouseClick(child("skipButton"))
        tryCompare(dialog, "opened", false)
        InstallerLauncher.resetSkipCount()
    }

    function test_refusedSignInReadsSignedOut_data() {
        return [{ tag: "1366 x 768, light", width: 1366, height: 768, dark: false },
                { tag: "1366 x 768, dark", width: 1366, height: 768, dark: true },
                { tag: "1920 x 1080, light", width: 1920, height: 1080, dark: false },
                { tag: "1920 x 1080, dark", width: 1920, height: 1080, dark: true }]
    }

    // The cloud stops honouring the sign-in: its refusal of the next request
    // signs the operator out, and the profile says so and asks for a new
    // sign-in instead of "Signed in" (at both screen sizes, in both themes).
    function test_refusedSignInReadsSignedOut(data) {
        bench.setScreen(data.width, data.height)
        bench.applyTheme(data.dark)
        // A window made for this screen; one at a time, so the typing goes to it.
        window.visible = false
        window = createTemporaryObject(Qt.createComponent("qrc:/MainWindowStackView.qml"), testCase)
        window.requestActivate()
        tryCompare(page(), "visible", true)
        signIn(bench.demoUser(), bench.demoPassword())
        tryCompare(window.navBar, "visible", true, kWait)
        compare(SkyholdLogin.signInRefused, false)
        bench.expireSignIn()
        bench.askForTheDrones()
        tryCompare(SkyholdLogin, "signInRefused", true, kWait)
        verify(!SkyholdLogin.isUserLogin())
        compare(SkyholdLogin.getAccessToken(), "")
        Driver.pause(testCase)
        mouseClick(findChild(window.navBar, "navAction_Profile"))
        var profile = findChild(window, "profileDetails")
        tryCompare(profile, "opened", true)
        var state = findChild(profile.contentItem, "profileState")
        compare(state.text, LocalStrings.getLocalTextValue("profileSignInRefused"))
        // The whole sentence shows: it wraps inside the dialog, nothing cut.
        verify(!state.truncated)
        var right = state.mapToItem(profile.contentItem, state.width, 0).x
        verify(right <= profile.contentItem.width + 1, right + " > " + profile.contentItem.width)
        if (bench.shotDir() !== "") {
            var done = false
            window.contentItem.parent.grabToImage(function(result) {
                result.saveToFile(bench.shotDir() + "/profile-sign-in-refused-" + data.width
                                  + (data.dark ? "-dark" : "-light") + ".png")
                done = true
            })
            tryVerify(function() { return done }, kWait)
        }
        profile.close()
        bench.applyTheme(false)
        bench.setScreen(0, 0)
    }

    function test_signOutUploadsTheSession() {
        signIn(bench.demoUser(), bench.demoPassword())
        tryCompare(window.navBar, "visible", true, kWait)
        MySerialPort.droneIdProperty = "SIGNOUT_1"
        GCSLogs.logAction("Before the profile")
        Driver.pause(testCase)
        mouseClick(findChild(window.navBar, "navAction_Profile"))
        var profile = findChild(window, "profileDetails")
        tryCompare(profile, "opened", true)
        // What happens after the profile opened goes up at sign-out.
        GCSLogs.logAction("Just before signing out")
        verify(bench.writeLocalTrackingFile("SIGNOUT_1", JSON.stringify({ DroneParam: [] })))
        Driver.pause(testCase)
        mouseClick(findChild(profile.contentItem, "profileSignOut"))
        var question = findChild(window, "logOutMessagebox")
        tryCompare(question, "opened", true)
        question.okButtonClickSignal()
        tryVerify(function() {
            return bench.uploadedText("SIGNOUT_1.json").indexOf("Just before signing out") >= 0
        }, kWait, "action log at sign-out: " + bench.uploadedFiles())
        verify(bench.uploadedFiles().indexOf("SIGNOUT_1_DroneParam.json") >= 0, bench.uploadedFiles())
        tryCompare(page(), "visible", true, kWait)
        verify(!window.navBar.visible)
        MySerialPort.droneIdProperty = ""
    }

    // Opening the profile only shows it: the drone's files stay where they
    // are until sign-out.
    function test_profileSendsNothing() {
        signIn(bench.demoUser(), bench.demoPassword())
        tryCompare(window.navBar, "visible", true, kWait)
        MySerialPort.droneIdProperty = "PROFILE_1"
        GCSLogs.logAction("Before the profile")
        verify(bench.writeLocalTrackingFile("PROFILE_1", JSON.stringify({ DroneParam: [] })))
        var uploads = bench.requestCount("/Marovine/oem/trackingFile")
        Driver.pause(testCase)
        mouseClick(findChild(window.navBar, "navAction_Profile"))
        var profile = findChild(window, "profileDetails")
        tryCompare(profile, "opened", true)
        compare(bench.requestCount("/Marovine/oem/trackingFile"), uploads)
        verify(bench.localTrackingFileExists("PROFILE_1"))
        profile.close()
        MySerialPort.droneIdProperty = ""
    }

    // The cloud refuses the sign-in at sign-out: the first file's refusal
    // is said, the second is not offered (with or without a token), the
    // tracking file stays for the next time.
    function test_signOutRefusedIsSaid() {
        signIn(bench.demoUser(), bench.demoPassword())
        tryCompare(window.navBar, "visible", true, kWait)
        MySerialPort.droneIdProperty = "SIGNOUT_2"
        GCSLogs.logAction("Refused at sign-out")
        verify(bench.writeLocalTrackingFile("SIGNOUT_2", JSON.stringify({ DroneParam: [] })))
        bench.setRefuseAll(true)
        var uploads = bench.requestCount("/Marovine/oem/trackingFile")
        var emptyBearers = bench.emptyBearerCount()
        Driver.pause(testCase)
        mouseClick(findChild(window.navBar, "navAction_Profile"))
        var profile = findChild(window, "profileDetails")
        tryCompare(profile, "opened", true)
        Driver.pause(testCase)
        mouseClick(findChild(profile.contentItem, "profileSignOut"))
        var question = findChild(window, "logOutMessagebox")
        tryCompare(question, "opened", true)
        question.okButtonClickSignal()
        var outcome = findChild(window, "uploadOutcomeMessage")
        tryCompare(outcome, "opened", true, kWait)
        compare(outcome.messageDescription, LocalStrings.getLocalTextValue("cloudSignInRefused"))
        compare(GCSLogs.lastUploadOutcome(), LocalStrings.getLocalTextValue("cloudSignInRefused"))
        compare(bench.requestCount("/Marovine/oem/trackingFile"), uploads + 1)
        compare(bench.emptyBearerCount(), emptyBearers)
        verify(bench.localTrackingFileExists("SIGNOUT_2"))
        outcome.okButtonClickSignal()
        tryCompare(page(), "visible", true, kWait)
        MySerialPort.droneIdProperty = ""
    }

    // Good credentials, then the user data refused: the page says the
    // cloud refused the sign-in, not that the password was wrong.
    function test_userDataRefusedIsNotAWrongPassword() {
        bench.setRefuseAll(true)
        signIn(bench.demoUser(), bench.demoPassword())
        tryCompare(page(), "message", LocalStrings.getLocalTextValue("cloudSignInRefused"), kWait)
        verify(!window.navBar.visible)
    }
}
