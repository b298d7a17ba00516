// The page keeps its own copy of the GL state that the UI backend saves and puts back
// around its drawing every frame: the viewport, the scissor box, the blend functions
// and equations and the switches, and which programs there are. In a browser each of those queries is a round trip
// to the GPU process, which answers only once it has done all the work queued before
// it: the page's thread would wait for the frame's drawing every frame. The copy is
// taken from the calls that set the state, so it is what the context would answer.
// A call the copy cannot be sure of (a value the context may refuse or clamp) makes
// that entry unknown, and the next query asks the context once.
(function () {
  var canvas = Module['canvas'];
  if (!canvas) {
    return;
  }
  var GL = WebGL2RenderingContext;
  var switches = [GL.BLEND, GL.CULL_FACE, GL.DEPTH_TEST, GL.DITHER, GL.POLYGON_OFFSET_FILL,
                  GL.SAMPLE_ALPHA_TO_COVERAGE, GL.SAMPLE_COVERAGE, GL.SCISSOR_TEST, GL.STENCIL_TEST,
                  GL.RASTERIZER_DISCARD];
  // Factors and equations every WebGL2 context takes in any combination; the constant
  // factors may not be mixed, so they are left to the context.
  var factors = [GL.ZERO, GL.ONE, GL.SRC_COLOR, GL.ONE_MINUS_SRC_COLOR, GL.DST_COLOR,
                 GL.ONE_MINUS_DST_COLOR, GL.SRC_ALPHA, GL.ONE_MINUS_SRC_ALPHA, GL.DST_ALPHA,
                 GL.ONE_MINUS_DST_ALPHA];
  var equations = [GL.FUNC_ADD, GL.FUNC_SUBTRACT, GL.FUNC_REVERSE_SUBTRACT, GL.MIN, GL.MAX];

  function track(gl) {
    var original = {};
    ['getParameter', 'isEnabled', 'createProgram', 'deleteProgram', 'isProgram', 'enable', 'disable', 'viewport', 'scissor', 'blendFunc',
     'blendFuncSeparate', 'blendEquation', 'blendEquationSeparate'].forEach(function (name) {
      original[name] = gl[name];
    });
    var call = function (name, args) {
      return original[name].apply(gl, args);
    };
    var maxViewport = call('getParameter', [GL.MAX_VIEWPORT_DIMS]);
    var state;
    var programs;

    // A new context's state, and a restored one's.
    function reset() {
      var box = [0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight];
      state = {};
      programs = new WeakSet(); // a lost context's are no more
      state[GL.VIEWPORT] = box;
      state[GL.SCISSOR_BOX] = box.slice();
      state[GL.BLEND_SRC_RGB] = state[GL.BLEND_SRC_ALPHA] = GL.ONE;
      state[GL.BLEND_DST_RGB] = state[GL.BLEND_DST_ALPHA] = GL.ZERO;
      state[GL.BLEND_EQUATION_RGB] = state[GL.BLEND_EQUATION_ALPHA] = GL.FUNC_ADD;
      switches.forEach(function (cap) {
        state[cap] = cap === GL.DITHER;
      });
    }
    reset();

    function set(names, values, sure) {
      names.forEach(function (name, i) {
        state[name] = sure ? values[i] : undefined;
      });
    }
    function box(name, args, limit) {
      var x = args[0] | 0, y = args[1] | 0, width = args[2] | 0, height = args[3] | 0;
      if (width < 0 || height < 0) {
        return; // refused: the state stays
      }
      var clamped = limit && (width > limit[0] || height > limit[1]);
      state[name] = clamped ? undefined : [x, y, width, height];
    }
    var isFactor = function (value) {
      return factors.indexOf(value >>> 0) >= 0;
    };
    var isEquation = function (value) {
      return equations.indexOf(value >>> 0) >= 0;
    };

    gl.viewport = function () {
      box(GL.VIEWPORT, arguments, maxViewport);
      return call('viewport', arguments);
    };
    gl.scissor = function () {
      box(GL.SCISSOR_BOX, arguments, null);
      return call('scissor', arguments);
    };
    gl.enable = function (cap) {
      if (switches.indexOf(cap) >= 0) {
        state[cap] = true;
      }
      return call('enable', arguments);
    };
    gl.disable = function (cap) {
      if (switches.indexOf(cap) >= 0) {
        state[cap] = false;
      }
      return call('disable', arguments);
    };
    gl.blendFunc = function (source, destination) {
      set([GL.BLEND_SRC_RGB, GL.BLEND_SRC_ALPHA, GL.BLEND_DST_RGB, GL.BLEND_DST_ALPHA],
          [source >>> 0, source >>> 0, destination >>> 0, destination >>> 0],
          isFactor(source) && isFactor(destination));
      return call('blendFunc', arguments);
    };
    gl.blendFuncSeparate = function (sourceRgb, destinationRgb, sourceAlpha, destinationAlpha) {
      var values = [sourceRgb >>> 0, destinationRgb >>> 0, sourceAlpha >>> 0, destinationAlpha >>> 0];
      set([GL.BLEND_SRC_RGB, GL.BLEND_DST_RGB, GL.BLEND_SRC_ALPHA, GL.BLEND_DST_ALPHA], values,
          values.every(isFactor));
      return call('blendFuncSeparate', arguments);
    };
    gl.blendEquation = function (mode) {
      set([GL.BLEND_EQUATION_RGB, GL.BLEND_EQUATION_ALPHA], [mode >>> 0, mode >>> 0], isEquation(mode));
      return call('blendEquation', arguments);
    };
    gl.blendEquationSeparate = function (rgb, alpha) {
      set([GL.BLEND_EQUATION_RGB, GL.BLEND_EQUATION_ALPHA], [rgb >>> 0, alpha >>> 0],
          isEquation(rgb) && isEquation(alpha));
      return call('blendEquationSeparate', arguments);
    };

    // While the context is lost it answers for itself (null, false).
    function known(name) {
      return Object.prototype.hasOwnProperty.call(state, name) && !gl.isContextLost();
    }
    gl.getParameter = function (name) {
      if (!known(name)) {
        return call('getParameter', arguments);
      }
      if (state[name] === undefined) {
        var value = call('getParameter', arguments);
        state[name] = value instanceof Int32Array ? Array.from(value) : value;
      }
      var kept = state[name];
      return Array.isArray(kept) ? new Int32Array(kept) : kept;
    };
    // A program made in this context and not deleted is a program; of a deleted one
    // only the context knows whether it is still in use.
    gl.createProgram = function () {
      var program = call('createProgram', arguments);
      if (program) {
        programs.add(program);
      }
      return program;
    };
    gl.deleteProgram = function (program) {
      if (program) {
        programs.delete(program);
      }
      return call('deleteProgram', arguments);
    };
    gl.isProgram = function (program) {
      return (program && programs.has(program) && !gl.isContextLost()) || call('isProgram', arguments);
    };
    gl.isEnabled = function (cap) {
      return switches.indexOf(cap) >= 0 && known(cap) ? state[cap] : call('isEnabled', arguments);
    };

    // A restored context starts again from WebGL's defaults, before anyone on the page
    // (whose listeners come after the window's capturing one) sets a state in it.
    window.addEventListener('webglcontextrestored', function (event) {
      if (event.target === canvas) {
        reset();
      }
    }, true);
  }

  var getContext = canvas.getContext;
  canvas.getContext = function (type) {
    var gl = getContext.apply(canvas, arguments);
    if (type === 'webgl2' && gl && !gl.telluvaneTracked) {
      gl.telluvaneTracked = true;
      track(gl);
    }
    return gl;
  };
})();
