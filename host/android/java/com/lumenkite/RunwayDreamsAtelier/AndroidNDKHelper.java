package com.lumenkite.RunwayDreamsAtelier;

/**
 * The Java side of the message bridge. The game's native library sends messages to
 * {@link #RecieveCppMessage(String)}; the activity answers through
 * {@link #CPPNativeCallHandler(String)}. Every message is one JSON object:
 * {"calling_method_name": NAME, "calling_method_params": PARAMS}.
 */
public final class AndroidNDKHelper {

    /** What the activity does for the game: ads and the photo. */
    public interface Listener {
        void showBanner();
        void hideBanner();
        /** Load a banner; answer with "returnFromBanner" and {"bundleid": "HEIGHT"}. */
        void loadBanner();
        void requestInterstitial();
        /** Show the interstitial; answer with "onCloseReturn" when it is closed. */
        void loadInterstitial();
        /** Save "GalleryImageName.png" from the game's files to the gallery. */
        void savePhoto();
        /** Any message, as JSON text, after the named callback (if any) ran. */
        void onMessage(String name, String json);
    }

    private static volatile Listener listener;

    private AndroidNDKHelper() {}

    public static void setListener(Listener l) {
        listener = l;
    }

    /** The native entry: hands a message to the game (on the game's thread). */
    public static native void CPPNativeCallHandler(String json);

    /** Sends a named message with parameters given as JSON text (or null). */
    public static void sendToNative(String name, String paramsJson) {
        StringBuilder text = new StringBuilder("{\"calling_method_name\":").append(quote(name));
        if (paramsJson != null) {
            text.append(",\"calling_method_params\":").append(paramsJson);
        }
        CPPNativeCallHandler(text.append('}').toString());
    }

    /** Called by the native library with each message it sends. */
    public static void RecieveCppMessage(String json) {
        String name = methodName(json);
        Listener l = listener;
        if (l == null) {
            return;
        }
        switch (name) {
            case "showAd": l.showBanner(); break;
            case "hideAd": l.hideBanner(); break;
            case "loadAdMobBanner": l.loadBanner(); break;
            case "requestAdMobInterstitial": l.requestInterstitial(); break;
            case "loadAdMobInterstitial": l.loadInterstitial(); break;
            case "savePhoto": l.savePhoto(); break;
            default: break;
        }
        l.onMessage(name, json);
    }

    /** The "calling_method_name" of a message, or "" when there is none. */
    static String methodName(String json) {
        if (json == null) {
            return "";
        }
        String key = "\"calling_method_name\":\"";
        int at = json.indexOf(key);
        if (at < 0) {
            return "";
        }
        StringBuilder out = new StringBuilder();
        for (int i = at + key.length(); i < json.length(); i++) {
            char c = json.charAt(i);
            if (c == '"') {
                return out.toString();
            }
            if (c != '\\') {
                out.append(c);
                continue;
            }
            if (++i >= json.length()) {
                return "";
            }
            char e = json.charAt(i);
            if (e == 'u') {
                // The game writes everything outside ASCII as a four-digit escape.
                if (i + 4 >= json.length()) {
                    return "";
                }
                try {
                    out.append((char) Integer.parseInt(json.substring(i + 1, i + 5), 16));
                } catch (NumberFormatException bad) {
                    return "";
                }
                i += 4;
            } else {
                out.append(unescaped(e));
            }
        }
        return "";
    }

    private static char unescaped(char e) {
        switch (e) {
            case 'n': return '\n';
            case 't': return '\t';
            case 'r': return '\r';
            case 'b': return '\b';
            case 'f': return '\f';
            default: return e;
        }
    }

    static String quote(String s) {
        StringBuilder out = new StringBuilder("\"");
        for (char c : s.toCharArray()) {
            if (c == '"' || c == '\\') {
                out.append('\\').append(c);
            } else if (c < 0x20 || c > 0x7e) {
                out.append(String.format("\\u%04x", (int) c));
            } else {
                out.append(c);
            }
        }
        return out.append('"').toString();
    }
}
