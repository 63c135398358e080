// Box blur of a screen's layer: sampleNum taps along each axis, blurRadius pixels apart.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform sampler2D u_texture;
uniform vec2 resolution;
uniform float blurRadius;
uniform float sampleNum;

void main() {
    vec4 sum = vec4(0.0);
    float mid = (sampleNum - 1.0) * 0.5;
    for (float y = 0.0; y < 64.0; y += 1.0) {
        if (y >= sampleNum) break;
        for (float x = 0.0; x < 64.0; x += 1.0) {
            if (x >= sampleNum) break;
            vec2 offset = vec2(x - mid, y - mid) * blurRadius / resolution;
            sum += texture2D(u_texture, v_texCoord + offset);
        }
    }
    gl_FragColor = v_fragmentColor * sum / (sampleNum * sampleNum);
}
