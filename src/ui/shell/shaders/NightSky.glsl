// The night sky's five entry points. The renderer compiles this text once per entry point,
// with "#version 330 core" and one of SKY_VERTEX, MILKY_FRAGMENT, GLOW_FRAGMENT, STAR_VERTEX or
// STAR_FRAGMENT defined before it. Positions are in points, from the picture's top-left corner,
// y downward. Every output is premultiplied and added to what is there.

layout(std140) uniform Uniforms {
    float scale;
    float zero0;
    float intensity;
    float zero1;
    float milkyWay;
    uint seed;
    vec2 bandAnchor;
    vec2 size;
} u;

uint mixBits(uint x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

float unit(uint x) { return float(mixBits(x) & 0xffffffu) / 16777216.0; }

// The band: a soft stripe through the anchor, tilted up to the right.
const vec2 bandDirection = vec2(0.9192, -0.3939);

float bandWeight(vec2 p) {
    vec2 d = p - u.bandAnchor;
    float across = dot(d, vec2(-bandDirection.y, bandDirection.x));
    float along = dot(d, bandDirection);
    float width = 0.16 * max(u.size.x, u.size.y) * (1.0 + 0.25 * sin(along * 0.004));
    float a = across / width;
    return exp(-a * a);
}

float valueNoise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 w = f * f * (3.0 - 2.0 * f);
    uint s = u.seed * 0x9e3779b9u;
    float a = unit(uint(int(i.x)) * 0x27d4eb2du ^ uint(int(i.y)) * 0x165667b1u ^ s);
    float b = unit(uint(int(i.x) + 1) * 0x27d4eb2du ^ uint(int(i.y)) * 0x165667b1u ^ s);
    float c = unit(uint(int(i.x)) * 0x27d4eb2du ^ uint(int(i.y) + 1) * 0x165667b1u ^ s);
    float d = unit(uint(int(i.x) + 1) * 0x27d4eb2du ^ uint(int(i.y) + 1) * 0x165667b1u ^ s);
    return mix(mix(a, b, w.x), mix(c, d, w.x), w.y);
}

float clouds(vec2 p) {
    float sum = 0.0;
    float amplitude = 0.5;
    for (int octave = 0; octave < 5; ++octave) {
        sum += amplitude * valueNoise(p);
        p = p * 2.03 + vec2(17.1, 9.7);
        amplitude *= 0.5;
    }
    return sum;
}

#ifdef SKY_VERTEX
out vec2 point;
void main() {
    // One triangle that covers the target: (0, 0), (2, 0), (0, 2) in units of the picture.
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
    point = vec2(corner.x, 1.0 - corner.y) * u.size;
}
#endif

#ifdef MILKY_FRAGMENT
layout(std140) uniform Texel { vec2 texel; } t;
in vec2 point;
out vec4 light;
void main() {
    float band = bandWeight(point);
    vec2 q = point / max(u.size.x, u.size.y) * 6.0;
    float dust = clouds(q * 1.7 + vec2(3.0, 1.0));
    float lanes = smoothstep(0.45, 0.75, clouds(q * 3.1 + vec2(11.0, 5.0)));
    float glow = band * (0.35 + 0.9 * dust) * (1.0 - 0.55 * lanes * band);
    vec3 colour = mix(vec3(0.30, 0.36, 0.78), vec3(0.72, 0.55, 0.95), dust);
    colour = mix(colour, vec3(0.85, 0.9, 1.0), band * band * 0.35);
    light = vec4(colour * glow * 0.32 * u.milkyWay * u.intensity, 1.0);
}
#endif

#ifdef GLOW_FRAGMENT
uniform sampler2D milky;
in vec2 point;
out vec4 colour;
void main() {
    vec3 c = clamp(texture(milky, vec2(point.x / u.size.x, 1.0 - point.y / u.size.y)).rgb, 0.0, 1.0);
    colour = vec4(c, max(c.r, max(c.g, c.b)));
}
#endif

#if defined(STAR_VERTEX) || defined(STAR_FRAGMENT)
layout(std140) uniform Grid {
    float cell;
    float presence;
    float bandBoost;
    float lo;
    float hi;
    uint index;
    uint columns;
    float reach;
    ivec2 firstCell;
} g;
#endif

#ifdef STAR_VERTEX
out vec2 local;
flat out float energy;
flat out float radius;
flat out vec3 tint;
void main() {
    int i = gl_InstanceID;
    ivec2 c = g.firstCell + ivec2(i % int(g.columns), i / int(g.columns));
    uint key = mixBits(uint(c.x) * 73856093u ^ uint(c.y) * 19349663u ^ (g.index + 1u) * 83492791u ^
                       u.seed * 2654435761u);
    vec2 centre = (vec2(c) + vec2(unit(key), unit(key ^ 0x9e3779b9u))) * g.cell;
    float near = bandWeight(centre);
    bool present = unit(key ^ 0x85ebca6bu) < clamp(g.presence * (1.0 + g.bandBoost * near), 0.0, 1.0);
    float m = mix(g.lo, g.hi, pow(unit(key ^ 0xc2b2ae35u), 2.0));
    energy = m * u.intensity;
    radius = max(0.8 / u.scale, 0.35 + 0.5 * sqrt(m));
    float warmth = unit(key ^ 0x27d4eb2fu);
    tint = mix(vec3(0.72, 0.82, 1.0), vec3(1.0, 0.9, 0.76), warmth * warmth);
    float extent = min(g.reach, max(2.0 / u.scale, radius * (2.0 + 2.0 * min(m, 3.0))));
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    local = corner * extent;
    vec2 p = centre + local;
    if (!present || energy <= 0.0) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);  // outside the target: nothing drawn
    } else {
        gl_Position = vec4(p.x / u.size.x * 2.0 - 1.0, 1.0 - p.y / u.size.y * 2.0, 0.0, 1.0);
    }
}
#endif

#ifdef STAR_FRAGMENT
in vec2 local;
flat in float energy;
flat in float radius;
flat in vec3 tint;
out vec4 colour;
void main() {
    float d = length(local);
    float core = exp(-(d * d) / (radius * radius * 0.6));
    float halo = exp(-d / (radius * 2.2)) * 0.18 * clamp(energy - 0.5, 0.0, 1.0);
    float a = clamp(min(energy, 1.0) * core + halo, 0.0, 1.0);
    vec3 c = mix(tint, vec3(1.0), core * 0.6);
    colour = vec4(c * a, a);
}
#endif
