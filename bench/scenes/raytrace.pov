// The ray-trace benchmark's scene (bench/kernel_raytrace.cpp), z up:
// a ground quad, 24 red spheres, 15 blue boxes, two white point lights
// with shadows, ambient 0.1, black background, no reflections.
// Rendered with +W640 +H480 +WT1 -D, first -A, then +A0.1 +AM2 +R4.
#version 3.7;
global_settings { assumed_gamma 1.0 ambient_light rgb 1 max_trace_level 1 }
background { rgb 0 }
camera {
  perspective
  location <0, -14, 6>
  sky <0, 0, 1>
  up <0, 0, 1>
  right <-4/3, 0, 0>
  angle 57.82
  look_at <0, 0, 0.5>
}
light_source { <-6, -8, 10> color rgb 0.8 }
light_source { <8, -4, 6> color rgb 0.5 }
#declare Plastic = finish { ambient 0.1 diffuse 0.8 specular 0.5 roughness 0.05 }
polygon {
  5, <-20, -20, 0>, <20, -20, 0>, <20, 20, 0>, <-20, 20, 0>, <-20, -20, 0>
  pigment { rgb 0.7 } finish { Plastic }
}
#declare I = 0;
#while (I < 6)
  #declare J = 0;
  #while (J < 4)
    sphere { <-5 + 2 * I, -3 + 2 * J, 0.6>, 0.6 pigment { rgb <0.8, 0.2, 0.2> } finish { Plastic } }
    #declare J = J + 1;
  #end
  #declare I = I + 1;
#end
#declare I = 0;
#while (I < 5)
  #declare J = 0;
  #while (J < 3)
    box { <-4.4 + 2 * I, -2.4 + 2 * J, 0>, <-3.6 + 2 * I, -1.6 + 2 * J, 0.8>
          pigment { rgb <0.2, 0.3, 0.8> } finish { Plastic } }
    #declare J = J + 1;
  #end
  #declare I = I + 1;
#end
