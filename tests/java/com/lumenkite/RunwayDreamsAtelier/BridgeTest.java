package com.lumenkite.RunwayDreamsAtelier;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * Both directions of the message bridge in a real Java VM: the game's library sends
 * "showAd" to AndroidNDKHelper, and AndroidNDKHelper's native entry hands the banner
 * height back to the game, which stores it and answers with "hideAd".
 *
 *   java -cp CLASSES com.lumenkite.RunwayDreamsAtelier.BridgeTest /abs/path/libtest.so
 */
public final class BridgeTest {

    // Hooks into the game's library (bridge_test_hooks.cpp).
    static native boolean openStore(String dir);
    static native void registerBannerSelector();
    static native void sendShowAd();
    static native void stepFrames(int count);
    static native int selectorCalls();
    static native int storedInt(String key);
    static native boolean storedBool(String key);
    static native byte[] lastLabel();
    static native void shutdown();

    /** Everything the game asked of the activity, in order. */
    static final class Recorder implements AndroidNDKHelper.Listener {
        final List<String> asked = new ArrayList<>();
        final List<String> names = new ArrayList<>();
        final List<String> texts = new ArrayList<>();

        @Override public void showBanner() { asked.add("showBanner"); }
        @Override public void hideBanner() { asked.add("hideBanner"); }
        @Override public void loadBanner() { asked.add("loadBanner"); }
        @Override public void requestInterstitial() { asked.add("requestInterstitial"); }
        @Override public void loadInterstitial() { asked.add("loadInterstitial"); }
        @Override public void savePhoto() { asked.add("savePhoto"); }

        @Override
        public void onMessage(String name, String json) {
            names.add(name);
            texts.add(json);
        }

        void clear() {
            asked.clear();
            names.clear();
            texts.clear();
        }
    }

    private static int passed;
    private static int failed;

    private static void check(boolean ok, String what) {
        if (ok) {
            passed++;
        } else {
            failed++;
            System.out.println("FAIL: " + what);
        }
    }

    private static void checkEquals(Object want, Object got, String what) {
        check(want.equals(got), what + ": want " + want + ", got " + got);
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 1 || !Path.of(args[0]).isAbsolute()) {
            System.out.println("usage: BridgeTest /absolute/path/to/the/library.so");
            System.exit(2);
        }
        System.load(args[0]);
        Path dir = Files.createTempDirectory("rda-java-bridge");
        try {
            run(dir);
        } finally {
            shutdown();
            try (var files = Files.walk(dir)) {
                files.sorted((a, b) -> b.compareTo(a)).forEach(p -> p.toFile().delete());
            }
        }
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }

    private static void run(Path dir) {
        check(openStore(dir.toString()), "the store opens on disk in " + dir);
        Recorder java = new Recorder();
        AndroidNDKHelper.setListener(java);
        registerBannerSelector();

        // Native to Java: one compact, ASCII-only JSON text.
        sendShowAd();
        checkEquals(List.of("showAd"), java.names, "names received");
        checkEquals(List.of("showBanner"), java.asked, "what the activity was asked");
        checkEquals(List.of("{\"calling_method_name\":\"showAd\","
                + "\"calling_method_params\":{\"where\":\"top\",\"label\":\"caf\\u00E9\"}}"),
                java.texts, "the message text");
        java.clear();

        // Java to native: the banner height.
        AndroidNDKHelper.CPPNativeCallHandler(
                "{\"calling_method_name\":\"returnFromBanner\",\"calling_method_params\":{\"bundleid\":\"96\"}}");
        checkEquals(96, storedInt("adData"), "stored adData");
        check(storedBool("scaleY"), "stored scaleY is true");
        checkEquals(List.of("hideAd"), java.names, "the game's answer");
        checkEquals(List.of("hideBanner"), java.asked, "what the activity was asked");
        checkEquals(List.of("{\"calling_method_name\":\"hideAd\"}"), java.texts, "the answer's text");
        stepFrames(3);
        checkEquals(0, selectorCalls(), "selector calls for a banner height");
        java.clear();

        // A reply without parameters reaches the selector on the next frame, not at once.
        AndroidNDKHelper.sendToNative("returnFromBanner", null);
        checkEquals(0, selectorCalls(), "selector calls inside the native entry");
        stepFrames(1);
        checkEquals(1, selectorCalls(), "selector calls after a frame");
        checkEquals(List.of(), java.names, "messages sent for a plain reply");

        // Text outside the first plane of Unicode crosses as real UTF-8.
        String label = "caf\u00e9 \ud83d\ude00";
        AndroidNDKHelper.sendToNative("returnFromBanner", "{\"label\":\"" + label + "\"}");
        stepFrames(1);
        checkEquals(2, selectorCalls(), "selector calls after a reply with a label");
        checkEquals(label, new String(lastLabel(), StandardCharsets.UTF_8), "the label as the game read it");

        // Neither a broken text, a null text nor an unknown name reaches anything.
        AndroidNDKHelper.CPPNativeCallHandler("{broken");
        AndroidNDKHelper.CPPNativeCallHandler(null);
        AndroidNDKHelper.sendToNative("noSuchSelector", "{\"bundleid\":\"120\"}");
        stepFrames(2);
        checkEquals(2, selectorCalls(), "selector calls after ignored messages");
        checkEquals(96, storedInt("adData"), "adData after ignored messages");
        checkEquals(List.of(), java.names, "messages sent for ignored messages");

        // The name the activity dispatches on comes back unescaped.
        checkEquals("caf\u00e9 \"x\"\n", AndroidNDKHelper.methodName(
                "{\"calling_method_name\":\"caf\\u00E9 \\\"x\\\"\\n\"}"), "an escaped name");
        checkEquals("", AndroidNDKHelper.methodName("{\"calling_method_name\":\"cut\\u00"), "a cut escape");
        checkEquals("", AndroidNDKHelper.methodName("{\"calling_method_params\":{}}"), "no name");

        // With no listener the activity hears nothing, and the game goes on.
        AndroidNDKHelper.setListener(null);
        sendShowAd();
        checkEquals(List.of(), java.names, "messages heard without a listener");
    }
}
