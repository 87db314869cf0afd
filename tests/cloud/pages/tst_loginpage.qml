import QtQuick 2.15
import QtTest 1.15
import SkyholdLoginLib 1.0
import GCSLogsLib 1.0
import "../../connection/Driver.js" as Driver
import "../../qml/Waits.js" as Waits
import "../../qml"

// The login page in the real root window over the real back end, against
// the demo cloud on 127.0.0.1: the direct road and the two-factor road up to
// the signed-in window, and each failure with its own message (wrong
// password, wrong and expired code, no network, a cloud gone away).
StationCase {
    id: testCase
    name: "LoginPage"
    when: windowShown

    property var window: null
    readonly property int kWait: 15000

    function init() {
        bench.setTwoFactor(false)
        bench.setInternet(true)
        bench.setCloudRunning(true)
        bench.setOtpLifetime(300)
        bench.setNoPhone(false)
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = createTemporaryObject(component, testCase)
        verify(window !== null)
        tryCompare(page(), "visible", true)
    }

    function cleanup() {
        SkyholdLogin.removeMarovineLoginFile()
        SkyholdLogin.setUserLoginFlag(false)
        SkyholdLogin.setPasswordState(false)
    }

    function page() {
        return findChild(window, "LoginPage")
    }

    function child(name) {
        var popups = ["twoStepPopup", "otpVerifyPopup", "softwareUpdateDialog"].map(function(p) {
            var popup = findChild(window, p)
            return popup ? popup.contentItem : null
        })
        return Waits.childOfAny(testCase, [window].concat(popups), name, 2)
    }

    function fillForm(user, password) {
        Driver.typeInto(testCase, child("userNameField"), user)
        Driver.typeInto(testCase, child("passwordField"), password)
    }

    function clickLogin() {
        Driver.pause(testCase)
        mouseClick(child("loginButton"))
    }

    function signedInWindow() {
        tryCompare(window.navBar, "visible", true, kWait)
        verify(SkyholdLogin.isUserLogin())
        compare(findChild(window, "mainStackView").currentItem.objectName === "LoginPage", false)
    }

    function test_directRoad() {
        fillForm(bench.demoUser(), bench.demoPassword())
        clickLogin()
        signedInWindow()
        compare(SkyholdLogin.getOemUserName(), bench.demoUser())
        compare(SkyholdLogin.currentAccount(), bench.demoUser())
    }

    function test_nonOemTab() {
        mouseClick(child("nonOemTab"))
        compare(GCSLogs.getOEMFlag(), 0)
        Driver.pause(testCase)
        mouseClick(child("oemTab"))
        compare(GCSLogs.getOEMFlag(), 1)
        Driver.pause(testCase)
        mouseClick(child("nonOemTab"))
        compare(GCSLogs.getOEMFlag(), 0)
        fillForm(bench.demoUser(), bench.demoPassword())
        clickLogin()
        signedInWindow()
        compare(SkyholdLogin.getNonOemUserName(), bench.demoUser())
    }

    function test_failures_data() {
        return [
            { tag: "wrong password", user: "pilot@skyhold.example", password: "nope", key: "incorrctPassword" },
            { tag: "empty password", user: "pilot@skyhold.example", password: "", key: "enterAllCredentials" },
            { tag: "not an address", user: "pilot", password: "x", key: "enterValidEmail" },
            { tag: "no internet", user: "pilot@skyhold.example", password: "skyhold-demo", key: "noInternetConn", offline: true },
            // A closed port is said as such, not as a lost internet connection.
            { tag: "cloud gone", user: "pilot@skyhold.example", password: "skyhold-demo", key: "cloudPortClosed", cloudDown: true }
        ]
    }

    function test_failures(data) {
        if (data.offline)
            bench.setInternet(false)
        if (data.cloudDown)
            bench.setCloudRunning(false)
        fillForm(data.user, data.password)
        clickLogin()
        var message = child("loginMessage")
        if (data.cloudDown) {
            // The words name the host and port: their fixed beginning.
            var words = window.text(data.key)
            var start = words.substring(0, words.indexOf("%1"))
            tryVerify(function() { return message.text.indexOf(start) === 0 }, kWait, message.text)
        } else if (data.offline) {
            // The general words, then why the probe did not count.
            tryVerify(function() { return message.text.indexOf(window.text(data.key) + " (") === 0 }, kWait,
                      message.text)
            verify(message.text.indexOf("127.0.0.1: Connection refused)") > 0, message.text)
        } else {
            tryCompare(message, "text", window.text(data.key), kWait)
        }
        verify(message.visible)
        compare(window.navBar.visible, false)
        verify(!SkyholdLogin.isUserLogin())
        tryCompare(child("loginButton"), "enabled", true)
    }

    function test_eyeButton() {
        var field = child("passwordField").field
        compare(field.echoMode, TextInput.Password)
        mouseClick(child("eyeButton"))
        compare(SkyholdLogin.passwordState, true)
        compare(field.echoMode, TextInput.Normal)
        mouseClick(child("eyeButton"))
        compare(field.echoMode, TextInput.Password)
    }

    function startTwoFactor(onMobile) {
        bench.setTwoFactor(true)
        fillForm(bench.demoUser(), bench.demoPassword())
        clickLogin()
        var twoStep = findChild(window, "twoStepPopup")
        tryCompare(twoStep, "opened", true, kWait)
        var mobile = child("otpByMobile")
        verify(mobile.visible)
        compare(mobile.text, "Mobile +91 XXXXXX4321")
        Driver.pause(testCase)
        mouseClick(onMobile ? mobile : child("otpByEmail"))
        Driver.pause(testCase)
        mouseClick(child("sendOtpButton"))
        var otp = findChild(window, "otpVerifyPopup")
        tryVerify(function() { return otp.opened || child("twoStepMessage").text !== "" }, kWait)
        compare(child("twoStepMessage").text, "")
        tryCompare(otp, "opened", true, kWait)
        tryCompare(twoStep, "visible", false)
        compare(bench.lastOtpOnMobile(), onMobile)
        compare(child("otpMessage").text, window.text(onMobile ? "otpsentMobile" : "otpsentEmail"))
        return otp
    }

    function typeCode(code) {
        Driver.typeInto(testCase, child("otpField"), code)
        Driver.pause(testCase)
        mouseClick(child("verifyButton"))
    }

    function test_twoFactorRoad_data() {
        return [ { tag: "mobile", onMobile: true }, { tag: "e-mail", onMobile: false } ]
    }

    function test_twoFactorRoad(data) {
        startTwoFactor(data.onMobile)
        var countdown = child("countdownText")
        tryVerify(function() { return countdown.visible }, kWait)
        verify(/^Resend OTP in 0[45]:[0-5]\d min$/.test(countdown.text), countdown.text)
        compare(child("resendButton").visible, false)

        // A wrong code first, then the right one.
        var wrong = bench.lastOtp() === "000000" ? "111111" : "000000"
        typeCode(wrong)
        tryCompare(child("otpMessage"), "text", window.text("inValOTP"), kWait)
        verify(!SkyholdLogin.isUserLogin())
        typeCode(bench.lastOtp())
        signedInWindow()
        compare(findChild(window, "otpVerifyPopup").visible, false)
    }

    // The two-factor setting cut inside its value: sign-in keeps the safe
    // choice, the one-time password, and says why on the page.
    function test_damagedTwoFactorSettingAsksTheOneTimePassword() {
        verify(bench.cutTwoFactorStore())
        fillForm(bench.demoUser(), bench.demoPassword())
        clickLogin()
        tryCompare(findChild(window, "twoStepPopup"), "opened", true, kWait)
        var message = child("loginMessage")
        verify(message.text.indexOf("KwelConfig.conf ends inside a line") >= 0, message.text)
        verify(message.text.indexOf("so sign-in asks for the one-time password") >= 0, message.text)
        verify(!SkyholdLogin.isUserLogin())
    }

    function test_expiredCode() {
        bench.setOtpLifetime(0)
        startTwoFactor(false)
        // Nothing left to count down: a new code may be asked for at once.
        tryCompare(child("resendButton"), "visible", true, kWait)
        typeCode(bench.lastOtp())
        tryCompare(child("otpMessage"), "text", window.text("expiredOTP"), kWait)
        verify(!SkyholdLogin.isUserLogin())

        // A new code, good for five minutes, signs in.
        var first = bench.lastOtp()
        bench.setOtpLifetime(300)
        tryCompare(child("resendButton"), "enabled", true, kWait)
        mouseClick(child("resendButton"))
        tryVerify(function() { return child("countdownText").visible }, kWait)
        typeCode(bench.lastOtp())
        signedInWindow()
        verify(first !== "" && bench.lastOtp() !== "")
    }

    function test_twoFactorWithoutPhone() {
        bench.setNoPhone(true)
        bench.setTwoFactor(true)
        fillForm(bench.demoUser(), bench.demoPassword())
        clickLogin()
        var twoStep = findChild(window, "twoStepPopup")
        tryCompare(twoStep, "opened", true, kWait)
        compare(child("otpByMobile").visible, false)
        Driver.pause(testCase)
        mouseClick(child("sendOtpButton"))
        var otp = findChild(window, "otpVerifyPopup")
        tryCompare(otp, "opened", true, kWait)
        compare(child("otpMessage").text, window.text("otpsentEmail"))
    }

    function test_unknownAccountOnTwoFactor() {
        bench.setTwoFactor(true)
        fillForm("nobody@skyhold.example", "whatever")
        clickLogin()
        tryCompare(child("loginMessage"), "text", window.text("incorrctPassword"), kWait)
        compare(findChild(window, "twoStepPopup").opened, false)
    }

    // For looking at the pages by hand: the login page, the two steps and the
    // profile in both themes, when a folder is given.
    function test_pictures_data() {
        return [ { tag: "light", dark: false }, { tag: "dark", dark: true } ]
    }

    function test_pictures(data) {
        if (bench.shotDir() === "")
            skip("no picture folder given (SKYHOLD_SHOT_DIR)")
        bench.applyTheme(data.dark)
        // One window at a time, so that the typing goes to this one.
        window.visible = false
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        var themed = createTemporaryObject(component, testCase)
        window = themed
        themed.requestActivate()
        tryCompare(page(), "visible", true)
        fillForm(bench.demoUser(), "wrong-password")
        clickLogin()
        tryCompare(child("loginMessage"), "visible", true, kWait)
        wait(300)
        grabImage(themed.contentItem.parent).save(bench.shotDir() + "/login-" + data.tag + ".png")

        var otp = startTwoFactor(true)
        tryVerify(function() { return child("countdownText").visible }, kWait)
        wait(300)
        grabImage(themed.contentItem.parent).save(bench.shotDir() + "/otp-" + data.tag + ".png")
        typeCode(bench.lastOtp())
        signedInWindow()
        var profile = findChild(themed, "profileDetails")
        profile.open()
        tryCompare(profile, "opened", true)
        wait(300)
        grabImage(themed.contentItem.parent).save(bench.shotDir() + "/profile-" + data.tag + ".png")
        profile.close()
        var update = findChild(findChild(themed, "mainStackView").login, "softwareUpdateDialog")
        update.open()
        tryCompare(update, "opened", true)
        wait(300)
        grabImage(themed.contentItem.parent).save(bench.shotDir() + "/update-" + data.tag + ".png")
        update.close()
        bench.applyTheme(false)
    }
}
