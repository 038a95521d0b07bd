;;; kesp-mode.el --- Major mode for kesp flight plans -*- lexical-binding: t -*-

;; Copyright (c) the kesp authors
;; SPDX-License-Identifier: MIT
;; Version: 1.0.0
;; Keywords: languages
;; Package-Requires: ((emacs "27.1"))

;;; Commentary:

;; Flight plans for kesp: highlighting, `;' comments and the legs'
;; indentation as `kesp-db fmt' lays them out.  Any *.kesp and *.pln file
;; is a plan, and a .txt file in a folder that holds NODES.BIN or whose
;; first line after blank lines and comments is a ROUTE or REPORT line.
;;
;; With eglot, `kesp-db lsp' checks the plan as it is typed: its findings
;; through flymake, completion (`completion-at-point'), hover (eldoc), the
;; quick fixes (`eglot-code-actions') and formatting (`eglot-format').
;; `kesp-database' names the folder of NODES.BIN and ROUTES.BIN for plans
;; that have none beside them.
;;
;; In the init file:
;;
;;     (require 'kesp-mode)

;;; Code:

(defgroup kesp nil
  "Flight plans for kesp."
  :group 'languages
  :prefix "kesp-")

(defcustom kesp-db-program "kesp-db"
  "The kesp-db program that runs the plan language server, as `kesp-db lsp'."
  :type 'string)

(defcustom kesp-database ""
  "The folder of NODES.BIN and ROUTES.BIN for plans whose own folder has none.
Empty: only the plan's own folder."
  :type 'directory)

(defcustom kesp-start-eglot t
  "Whether a plan's buffer starts or joins `kesp-db lsp' through eglot."
  :type 'boolean)

(defface kesp-airport '((t :inherit font-lock-constant-face))
  "The airports of a ROUTE or REPORT line.")

(defface kesp-radial '((t :inherit font-lock-constant-face))
  "A radial kesp reads: 0 to 359.")

(defface kesp-bad-radial '((t :inherit font-lock-warning-face))
  "A word where the radial stands that kesp does not read as one.")

(defface kesp-ignored '((t :inherit font-lock-comment-face))
  "The words after a node's radial, which kesp ignores.")

;;;; What a line is

;; Words are separated by blanks, tabs, commas and dashes; keywords are
;; prefixes of a line's first word, in any case, as kesp reads them.
(defconst kesp--separators " \t,-")

(defconst kesp--airports
  '("ABQ" "ATL" "BOS" "ORD" "CLE" "DFW" "DEN" "DTW" "IAH" "MCI" "LAS" "LAX" "MIA"
    "MSP" "MSY" "JFK" "PHL" "PHX" "PIT" "STL" "SLC" "SAN" "SFO" "SEA" "TPA" "IAD"))

(defun kesp--line-kind ()
  "The kind of the line at point, as kesp reads it.
One of `blank', `comment', `report', `route', `direct', `airway', `node'."
  (save-excursion
    (beginning-of-line)
    (skip-chars-forward kesp--separators)
    (let ((case-fold-search t))
      (cond ((eolp) 'blank)
            ((eq (char-after) ?\;) 'comment)
            ((looking-at "report") 'report)
            ((looking-at "route") 'route)
            ((looking-at "direct") 'direct)
            ((looking-at "airway") 'airway)
            (t 'node)))))

;;;; Highlighting

(defconst kesp--radial "\\(?:[0-2]?[0-9]?[0-9]\\|3[0-5][0-9]\\)")

(defconst kesp--node-line
  (concat "^[ \t,-]*\\([^ \t\n,;-][^ \t\n,-]*\\)"
          "\\(?:[ \t,-]+\\(?:"
          ;; A radial kesp reads, then what it ignores ...
          "\\(" kesp--radial "\\)\\(?:[ \t,-]+\\(.*[^ \t\n]\\)\\)?[ \t,-]*$"
          ;; ... or any other word where the radial stands.
          "\\|\\([^ \t\n,-]+\\)\\(?:[ \t,-]+\\(.*[^ \t\n]\\)\\)?"
          "\\)\\)?"))

(defun kesp--match-node-line (limit)
  "Search for the next node line before LIMIT, for font-lock."
  (let (found)
    (while (and (not found) (re-search-forward kesp--node-line limit t))
      (setq found (eq (kesp--line-kind) 'node)))
    found))

(defconst kesp-font-lock-keywords
  `(("^[ \t,-]*\\(route\\|report\\)"
     (1 font-lock-keyword-face)
     ;; The airports after the keyword, the first one possibly right after it.
     (,(concat "\\(?:\\=\\|[ \t,-]+\\)\\(" (regexp-opt kesp--airports) "\\)\\(?:[ \t,-]\\|$\\)")
      nil nil (1 'kesp-airport)))
    ("^[ \t,-]*\\(direct\\)" (1 font-lock-keyword-face))
    ("^[ \t,-]*\\(airway\\)[ \t,-]*\\([^ \t\n,-]*\\)"
     (1 font-lock-keyword-face) (2 font-lock-type-face))
    (kesp--match-node-line
     (1 font-lock-variable-name-face)
     (2 'kesp-radial nil t)
     (3 'kesp-ignored nil t)
     (4 'kesp-bad-radial nil t)
     (5 'kesp-ignored nil t)))
  "What kesp-mode highlights: the keywords, airports, airways, nodes and radials.")

(defvar kesp-mode-syntax-table
  (let ((table (make-syntax-table)))
    ;; `;' begins a comment only as a line's first word (see
    ;; `kesp--syntax-propertize'); quotes are plain text.
    (modify-syntax-entry ?\; "." table)
    (modify-syntax-entry ?\" "." table)
    (modify-syntax-entry ?' "." table)
    (modify-syntax-entry ?- "." table)
    (modify-syntax-entry ?, "." table)
    (modify-syntax-entry ?\n ">" table)
    table)
  "Syntax table of `kesp-mode'.")

(defconst kesp--syntax-propertize
  (syntax-propertize-rules ("^[ \t,-]*\\(;\\)" (1 "<"))))

;;;; Indentation, as kesp-db fmt lays plans out

(defun kesp--wanted-indentation ()
  "The indentation of the line at point: nil to keep it as it is."
  (pcase (kesp--line-kind)
    ((or 'route 'report) 0)
    ((or 'direct 'airway) 2)
    ('node 4)
    ('comment nil)
    ('blank
     ;; A line about to be typed: what would follow the line above.
     (save-excursion
       (let ((kind 'blank))
         (while (and (memq kind '(blank comment)) (zerop (forward-line -1)))
           (setq kind (kesp--line-kind)))
         (pcase kind
           ((or 'blank 'comment) 0)
           ((or 'route 'report) 2)
           (_ 4)))))))

(defun kesp-indent-line ()
  "Indent the line at point as `kesp-db fmt' would: legs two, nodes four.
The separators before a line's first word go, as fmt drops them; a comment
keeps its place."
  (interactive)
  (let ((column (kesp--wanted-indentation))
        (skipped (if (memq (kesp--line-kind) '(blank comment)) " \t" kesp--separators))
        (from-end (- (point-max) (point))))
    (when column
      (beginning-of-line)
      (let ((start (point)))
        (skip-chars-forward skipped)
        (unless (equal (buffer-substring start (point)) (make-string column ?\s))
          (delete-region start (point))
          (indent-to column)))
      ;; Point in the indentation goes to its end; elsewhere it stays.
      (when (> (- (point-max) from-end) (point))
        (goto-char (- (point-max) from-end))))))

;;;; Which files are plans

(defconst kesp--skipped-line "[ \t,-]*\\(?:;.*\\)?$")

(defun kesp--starts-like-plan-p ()
  "Whether the buffer's first significant line is a ROUTE or REPORT line.
Blank lines and comments are skipped, as kesp skips them; a long text is
read no further than its first 200 lines."
  (save-excursion
    (save-restriction
      (widen)
      (goto-char (point-min))
      (let ((case-fold-search t)
            (lines 0)
            (answer 'unknown))
        (while (and (eq answer 'unknown) (< lines 200) (not (eobp)))
          (if (looking-at kesp--skipped-line)
              (forward-line 1)
            (setq answer (looking-at "[ \t,-]*\\(?:route\\|report\\)")))
          (setq lines (1+ lines)))
        (eq answer t)))))

(defun kesp--beside-nodes-p (file)
  "Whether the folder of FILE holds NODES.BIN, in any letter case."
  (let ((folder (file-name-directory (expand-file-name file))))
    (and (file-directory-p folder)
         (directory-files folder nil "\\`[Nn][Oo][Dd][Ee][Ss]\\.[Bb][Ii][Nn]\\'" t))))

;;;###autoload
(defun kesp-mode-maybe ()
  "`kesp-mode' for a .txt file that is a plan, else `text-mode'.
A plan is in a folder that holds NODES.BIN, or starts like one."
  (if (or (and buffer-file-name (kesp--beside-nodes-p buffer-file-name))
          (kesp--starts-like-plan-p))
      (kesp-mode)
    (text-mode)))

;;;; The language server through eglot

(defvar eglot-server-programs)
(declare-function eglot-ensure "eglot" ())

(defun kesp--server-contact (&optional _interactive)
  "How eglot starts the server: `kesp-db lsp', with `kesp-database'."
  (append (list kesp-db-program "lsp")
          (unless (equal kesp-database "")
            (list :initializationOptions
                  (list :database (directory-file-name (expand-file-name kesp-database)))))))

(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs '(kesp-mode . kesp--server-contact)))

(defvar kesp--told-no-program nil
  "Whether the user has been told that there is no kesp-db.")

(defun kesp--start-server ()
  "Start or join `kesp-db lsp' for the buffer, with eglot and the program."
  (when (and kesp-start-eglot buffer-file-name (require 'eglot nil t))
    (if (executable-find kesp-db-program)
        (eglot-ensure)
      (unless kesp--told-no-program
        (setq kesp--told-no-program t)
        (message "kesp: %s not found, so plans are not checked as you type: install kesp (kesp-db on the PATH), or set kesp-db-program"
                 kesp-db-program)))))

;;;###autoload
(define-derived-mode kesp-mode prog-mode "kesp"
  "Major mode for kesp flight plans.
With eglot, `kesp-db lsp' checks the plan as it is typed and offers
completion, hover, quick fixes (\\[eglot-code-actions]) and formatting."
  :syntax-table kesp-mode-syntax-table
  (setq-local comment-start "; ")
  (setq-local comment-start-skip ";+[ \t]*")
  (setq-local comment-end "")
  (setq-local syntax-propertize-function kesp--syntax-propertize)
  (setq-local font-lock-defaults '(kesp-font-lock-keywords nil t))
  (setq-local indent-line-function #'kesp-indent-line)
  (setq-local indent-tabs-mode nil)
  (add-hook 'after-change-major-mode-hook #'kesp--start-server-once nil t))

(defun kesp--start-server-once ()
  "Start the server after the mode's hooks, which may set `kesp-database'."
  (remove-hook 'after-change-major-mode-hook #'kesp--start-server-once t)
  (when (derived-mode-p 'kesp-mode)
    (kesp--start-server)))

;;;###autoload
(progn
  (add-to-list 'auto-mode-alist '("\\.\\(?:kesp\\|pln\\)\\'" . kesp-mode))
  (add-to-list 'auto-mode-alist '("\\.txt\\'" . kesp-mode-maybe))
  ;; Another file that starts like a plan, when nothing else names its mode.
  (add-to-list 'magic-fallback-mode-alist '(kesp--starts-like-plan-p . kesp-mode)))

(provide 'kesp-mode)
;;; kesp-mode.el ends here
